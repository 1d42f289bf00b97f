#include "view/ansi_export.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "console/plain_screen.h"
#include "display/colour_table.h"
#include "display/display_codes.h"
#include "display/plain_text_run.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

// Handed on once this much is made, and after every block.  Half a pipe's
// usual 64 KiB: while the reader drains one piece the next is made (a
// piece as big as the pipe waits for it to be emptied; --utf8 took 1.7 to
// 1.8 times iconv's time so, against 0.7 to 1.3 with this size).
constexpr std::size_t kPieceSize = 32 * 1024;

// CR LF as the first two bytes of a word (LowFirstWord).
constexpr std::uint64_t kCrLfWord = '\r' | std::uint64_t{'\n'} << 8;

// Text further than this from its last "@" cannot end a code.
constexpr int kCodeReach = static_cast<int>(kLongestCode);

// One parameter of a colour change: a colour's kind and digit, or a mode.
struct Parameter {
  std::array<char, 3> text{};
  std::size_t size = 0;
  std::string_view View() const { return {text.data(), size}; }
  friend bool operator==(const Parameter&, const Parameter&) = default;
};

constexpr Parameter kBold{{'1'}, 1};
constexpr Parameter kBlinking{{'5'}, 1};
constexpr Parameter kNotBlinking{{'2', '5'}, 2};
constexpr Parameter kReset{{'0'}, 1};

constexpr Parameter Colour(char kind, int dos) {
  return {{kind, AnsiColourDigit(dos)}, 2};
}

// A colour change's parameters, made in place: a change has at most five,
// of three bytes at most.  (Made for every change of a file of many
// colours, where few changes come twice.)
class Parameters {
 public:
  Parameters() = default;
  explicit Parameters(const Parameter& first) { Add(first); }
  void Add(const Parameter& parameter) {
    if (size_ != 0) bytes_[size_++] = ';';
    // All three bytes, in one store: the next parameter overwrites those
    // past its size.
    std::memcpy(bytes_.data() + size_, parameter.text.data(),
                parameter.text.size());
    size_ += parameter.size;
  }
  std::string_view View() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }

 private:
  std::array<char, 24> bytes_{};
  std::size_t size_ = 0;
};

// Art readers and DOS terminals know only 0, 1, 5 and the colours: bold and
// blink go off with a reset alone.
Parameters ArtParameters(const Attribute& from, const Attribute& to) {
  const bool from_bold = from.foreground >= 8;
  const bool to_bold = to.foreground >= 8;
  Parameters reset(kReset);
  if (to_bold) reset.Add(kBold);
  if (to.blink) reset.Add(kBlinking);
  if ((to.foreground & 7) != 7) reset.Add(Colour('3', to.foreground));
  if (to.background != 0) reset.Add(Colour('4', to.background));
  if ((from_bold && !to_bold) || (from.blink && !to.blink)) return reset;
  Parameters keep;
  if (to_bold && !from_bold) keep.Add(kBold);
  if (to.blink && !from.blink) keep.Add(kBlinking);
  if ((to.foreground & 7) != (from.foreground & 7)) {
    keep.Add(Colour('3', to.foreground));
  }
  if (to.background != from.background) keep.Add(Colour('4', to.background));
  return keep.size() <= reset.size() ? keep : reset;
}

constexpr Parameter Utf8Foreground(const Attribute& pen) {
  return Colour(pen.foreground >= 8 ? '9' : '3', pen.foreground);
}

constexpr Parameter Utf8Background(const Attribute& pen, BlinkShown blink) {
  if (pen.blink && blink == BlinkShown::kBrightBackground) {
    return {{'1', '0', AnsiColourDigit(pen.background)}, 3};
  }
  return Colour('4', pen.background);
}

// A modern terminal's default colours belong to its theme: after a reset
// both colours are set again, so black and light grey stay what they are.
Parameters Utf8Parameters(const std::optional<Attribute>& from,
                          const Attribute& to, BlinkShown blink) {
  const bool shows_blink = blink == BlinkShown::kBlinking;
  Parameters reset(kReset);
  if (to.blink && shows_blink) reset.Add(kBlinking);
  reset.Add(Utf8Foreground(to));
  reset.Add(Utf8Background(to, blink));
  if (!from) return reset;
  Parameters keep;
  if (shows_blink && from->blink != to.blink) {
    keep.Add(to.blink ? kBlinking : kNotBlinking);
  }
  if (Utf8Foreground(*from) != Utf8Foreground(to)) {
    keep.Add(Utf8Foreground(to));
  }
  if (Utf8Background(*from, blink) != Utf8Background(to, blink)) {
    keep.Add(Utf8Background(to, blink));
  }
  return keep.size() <= reset.size() ? keep : reset;
}

// The parameters of the change from pen to wanted in form.
Parameters ChangeParameters(AnsiForm form, const std::optional<Attribute>& pen,
                            const Attribute& wanted, BlinkShown blink) {
  return form == AnsiForm::kCp437Art ? ArtParameters(*pen, wanted)
                                     : Utf8Parameters(pen, wanted, blink);
}

// The attribute byte of the colour code that the eight bytes of word
// (LowFirstWord) start with, or -1 when they start with none.
constexpr int ColourCodeInWord(std::uint64_t word) {
  constexpr std::uint64_t kStart = '@' | std::uint64_t{'X'} << 8;
  if ((word & 0xFFFF) != kStart) return -1;
  const int background = HexDigitValue(static_cast<unsigned char>(word >> 16));
  const int foreground = HexDigitValue(static_cast<unsigned char>(word >> 24));
  return (background | foreground) < 0 ? -1 : background << 4 | foreground;
}

// The high bit of each byte of word (LowFirstWord) that ends a text of
// pelgar's: exact at the lowest one (see ControlsOf).
constexpr std::uint64_t TextStopsIn(std::uint64_t word) {
  return (ControlsOf(word) | BytesEqualTo(word, '@')) & kHighBits;
}

// The high bit of each byte of word (LowFirstWord) that is not its own
// UTF-8 glyph, of those below the lowest byte marked in stops.  Plain text
// holds no control byte: only bytes from 0x7F up have glyphs other than
// themselves, and the lowest of those found is exact (a carry only runs on
// from one).
constexpr std::uint64_t OtherGlyphsIn(std::uint64_t word, std::uint64_t stops) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t in_text = (stops & (~stops + 1)) - 1;
  return ((word + kOnes) | word) & kHighBits & in_text;
}

// A run of plain text in block from at on, whose first eight bytes (or
// those up to the block's end, zeros after) are word, with its
// TextStopsIn stops: where it ends, the eight bytes after the first eight
// (zeros when it ends within the first), and whether its bytes up to the
// 16th are written as they stand in form (in kUtf8Terminal: each is its
// own glyph).
struct TextRun {
  std::size_t end = 0;
  std::uint64_t next = 0;
  bool as_they_stand = true;
};
template <AnsiForm kForm>
TextRun TextRunAt(std::string_view block, std::size_t at, std::uint64_t word,
                  std::uint64_t stops) {
  constexpr bool kGlyphs = kForm == AnsiForm::kUtf8Terminal;
  const auto plain = static_cast<std::size_t>(std::countr_zero(stops) / 8);
  std::uint64_t others = kGlyphs ? OtherGlyphsIn(word, stops) : 0;
  if (plain < 8) return TextRun{at + plain, 0, others == 0};
  const std::uint64_t next = EightBytesAt(block, at + 8);
  const std::uint64_t next_stops = TextStopsIn(next);
  const auto more = static_cast<std::size_t>(std::countr_zero(next_stops) / 8);
  if (kGlyphs) others |= OtherGlyphsIn(next, next_stops);
  return TextRun{more < 8 ? at + 8 + more : PlainTextEnd(block, at + 16, '@'),
                 next, others == 0};
}

// The glyphs (kUtf8Terminal) or bytes (kCp437Art) of a taken text, at
// out, with room for GlyphsRoom(text.size()) bytes.
template <AnsiForm kForm>
char* WriteTaken(std::string_view text, char* out) {
  if constexpr (kForm == AnsiForm::kUtf8Terminal) {
    return WriteGlyphs(text, out);
  } else {
    return std::copy(text.begin(), text.end(), out);
  }
}

// The eight bytes of word (LowFirstWord) at out, the first lowest.
inline void StoreLowFirstWord(std::uint64_t word, char* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (int k = 0; k < 8; ++k) out[k] = static_cast<char>(word >> (8 * k));
  }
}

}  // namespace

char ArtByteFor(unsigned char control) {
  switch (control) {
    case 0x00:  // shown as a blank; a terminal would drop it
      return ' ';
    case 0x0F:  // ☼
      return '*';
    case 0x18:  // ↑
      return '^';
    case 0x1B:  // ←
      return '<';
    case 0x05:  // ENQ asks the terminal for its answerback
    case 0x08:  // BS moves the cursor back
    case 0x0B:  // VT and FF move it down
    case 0x0C:
    case 0x0E:  // SO and SI switch the character set
      return '?';
    default:
      return static_cast<char>(control);
  }
}

AnsiExporter::AnsiExporter(AnsiForm form, BlinkShown blink,
                           std::function<void(std::string_view)> write,
                           int columns, LossSink loss)
    : form_(form),
      blink_(blink),
      write_(std::move(write)),
      loss_(std::move(loss)),
      screen_(columns),
      hooks_{[this](const ScreenRow&) { ++lines_; }, {}, {}, {}},
      renderer_(screen_, hooks_, blink) {
  // Room for a piece and what the last event or text adds to it.
  buffer_.resize(2 * kPieceSize);
  colour_event_.kind = DisplayEventKind::kColour;
  line_end_event_.kind = DisplayEventKind::kLineEnd;
  // An art reader starts in light grey on black; a terminal's colours are
  // not known.
  if (form_ == AnsiForm::kCp437Art) SetPen(Attribute{});
}

void AnsiExporter::ReportLoss(const DisplayEvent& event) const {
  if (!loss_) return;
  if (event.kind == DisplayEventKind::kPause ||
      event.kind == DisplayEventKind::kMoreOn) {
    loss_(ConversionLoss{
        event.line, event.column,
        std::string(event.kind == DisplayEventKind::kPause ? kPauseLost
                                                           : kMoreOnLost),
        std::string(kWrittenAsNothing)});
  } else if (event.kind == DisplayEventKind::kControl &&
             form_ == AnsiForm::kCp437Art && event.byte != 0x00) {
    // NUL is shown as the blank it becomes.
    const char written = ArtByteFor(event.byte);
    if (static_cast<unsigned char>(written) != event.byte) {
      LoseCharacter(loss_, event, event.column, event.byte, written);
    }
  }
}

void AnsiExporter::OnEvent(const DisplayEvent& event) {
  if (event.kind == DisplayEventKind::kLineEnd) {
    LineEndEvent(event);
    return;
  }
  if (event.kind == DisplayEventKind::kCsi && event.csi->final_byte == 'm') {
    GraphicsEvent(event);
    return;
  }
  lowest_is_bottom_row_ = false;
  PayOwed(Owed::kAll);
  ReportLoss(event);
  const std::size_t before = made_;
  bool rendered = false;
  switch (event.kind) {
    case DisplayEventKind::kText:
      Text(event.text, screen_.Colours(), AtSigns::kMaybe);
      break;
    case DisplayEventKind::kControl:
      Control(event.byte);
      break;
    case DisplayEventKind::kLineEnd:
      LineEnd(event.line_end);
      break;
    case DisplayEventKind::kClearScreen:
      Sync(screen_.Colours());
      Sequence("2J");
      Sequence("H");
      break;
    case DisplayEventKind::kCsi:
      Csi(event);
      rendered = true;  // Csi hands the event to the renderer itself
      break;
    case DisplayEventKind::kUnknownCode:
    case DisplayEventKind::kBadColourCode:
      // Its bytes follow as text, as they stand.
      break;
    case DisplayEventKind::kColour:  // set before the next text needs it
    case DisplayEventKind::kColourPart:
    case DisplayEventKind::kDroppedCode:
    case DisplayEventKind::kPause:
    case DisplayEventKind::kMoreOn:
    case DisplayEventKind::kOtherSequence:
    case DisplayEventKind::kEndOfDisplay:
      break;
  }
  const bool text = event.kind == DisplayEventKind::kText ||
                    event.kind == DisplayEventKind::kUnknownCode ||
                    event.kind == DisplayEventKind::kBadColourCode;
  // Whatever wrote nothing (a colour code, a pause, a cursor move that
  // goes nowhere, BEL, a dropped sequence) stood between texts in the
  // file: they must not join into a code in the stream.
  if (!text && made_ == before) dropped_since_text_ = true;
  if (!rendered) renderer_.OnEvent(event);
  column_ = 0;
  if (made_ >= kPieceSize) Flush();
}

// A kCsi event that sets the graphics (art's colours, most of its events),
// as OnEvent and Csi do it: it loses nothing and writes nothing (the
// colours are written before the text they colour), and stands between
// texts.
void AnsiExporter::GraphicsEvent(const DisplayEvent& event) {
  lowest_is_bottom_row_ = false;
  PayOwed(Owed::kAll);
  renderer_.OnEvent(event);
  dropped_since_text_ = true;
  column_ = 0;
  if (made_ >= kPieceSize) Flush();
}

// The event of every line: it loses nothing, and always writes.  The
// renderer's line end reads none of its graphics: the colours it is owed
// can wait.
void AnsiExporter::LineEndEvent(const DisplayEvent& event) {
  const bool lowest_was_row = std::exchange(lowest_is_bottom_row_, false);
  PayOwed(Owed::kLineEnd);
  LineEnd(event.line_end);
  if (lowest_was_row && event.line_end != LineEndForm::kLoneCr &&
      screen_.CursorRow() == kScreenRows) {
    OweLineEnd();
  } else {
    renderer_.OnEvent(event);
  }
  column_ = 0;
  if (made_ >= kPieceSize) Flush();
}

// TakeGroundText's takes, and each CR LF pair between them as its kLineEnd
// event (the exporter does at a line end nothing but what LineEndEvent
// does, and its renderer has no hook that pauses or stops): the lines of a
// newsletter one after another with no event from the lexer.
GroundTaken AnsiExporter::TakeGroundLines(const GroundText& ground) {
  const std::string_view bytes = ground.bytes;
  GroundTaken taken = TakeGround(ground, LineEnds::kTaken);
  while (taken.bytes + 1 < bytes.size() && bytes[taken.bytes] == '\r' &&
         bytes[taken.bytes + 1] == '\n') {
    LineEndEvent(line_end_event_);  // kCrLf, as the lexer's event
    taken.bytes += 2;
    ++taken.line_ends;
    taken.line_start = taken.bytes;
    if (taken.bytes == bytes.size()) break;
    const GroundTaken more = TakeGround(
        {bytes.substr(taken.bytes), ground.dialect, ground.code_start},
        LineEnds::kTaken);
    if (more.line_ends != 0) {
      taken.line_ends += more.line_ends;
      taken.line_start = taken.bytes + more.line_start;
    }
    taken.bytes += more.bytes;
  }
  return taken;
}

void AnsiExporter::Text(std::string_view bytes, Attribute colours,
                        AtSigns at_signs) {
  if (form_ == AnsiForm::kCp437Art) {
    Sync(colours);
    if (dropped_since_text_) Separate();
    dropped_since_text_ = false;
    Put(bytes);
    const std::size_t at =
        at_signs == AtSigns::kNone ? std::string_view::npos : bytes.rfind('@');
    if (at != std::string_view::npos) {
      since_at_ = static_cast<int>(bytes.size() - 1 - at);
    } else if (since_at_) {
      since_at_ = *since_at_ + static_cast<int>(bytes.size());
    }
    if (since_at_ && *since_at_ >= kCodeReach) since_at_.reset();
    return;
  }
  // As Glyph byte by byte, a row's stretch at a time.
  while (!bytes.empty()) {
    Sync(colours);
    if (dropped_since_text_) Separate();
    dropped_since_text_ = false;
    const int column = column_ == 0 ? screen_.CursorColumn() : column_;
    const int columns = screen_.Columns();
    const bool reaches_end =
        column <= columns &&
        bytes.size() >= static_cast<std::size_t>(columns - column + 1);
    const std::string_view stretch =
        reaches_end
            ? bytes.substr(0, static_cast<std::size_t>(columns - column + 1))
            : bytes;
    bytes.remove_prefix(stretch.size());
    MadeTo(WriteGlyphs(stretch, Room(GlyphsRoom(stretch.size()))));
    const std::size_t at = at_signs == AtSigns::kNone ? std::string_view::npos
                                                      : stretch.rfind('@');
    const std::size_t since =
        at != std::string_view::npos ? stretch.size() - 1 - at
        : since_at_ ? static_cast<std::size_t>(*since_at_) + stretch.size()
                    : kCodeReach + 1;
    since_at_ = since <= static_cast<std::size_t>(kCodeReach)
                    ? std::optional<int>(static_cast<int>(since))
                    : std::nullopt;
    if (reaches_end) {
      WrapAfterLastColumn();
    } else {
      column_ = column + static_cast<int>(stretch.size());
    }
  }
}

// The take writes its texts and codes as their events would be written;
// the renderer draws what was taken only as far as that matters to what
// the exporter writes later.  The exporter reads no cell of its screen:
// its row hook counts rows and looks at none, and it has no other hook
// (so the renderer's pauses do nothing and nothing stops it).  What it
// writes and counts follows from the screen's cursor and colours and the
// renderer's graphics and lowest row drawn on alone.  Texts that end
// before the last column and codes change those only so: each code sets
// the colours and the graphics and moves nothing, each text moves the
// cursor along its row to just after its last byte and makes that row
// drawn on.  So of such a stretch the renderer gets only the events of
// its last code and of its last text's last byte, with the cursor put on
// that byte's column: they leave all four as the whole stretch would;
// only the cells before are not drawn.  That is done before a text that
// reaches the last column (it wraps as its event would, drawn by the
// renderer itself) and at the take's end (DrawTaken, which spares the
// renderer even those events where it can: see OweLineEnd).
std::size_t AnsiExporter::TakeGroundText(const GroundText& ground) {
  return TakeGround(ground, LineEnds::kLeft).bytes;
}

GroundTaken AnsiExporter::TakeGround(const GroundText& ground,
                                     LineEnds line_ends) {
  const std::string_view bytes = ground.bytes;
  const unsigned char code_start = ground.code_start;
  const bool colour_codes = ground.dialect == CodeDialect::kPelgar;
  // A run of plain text holds no "@" where "@" starts the dialect's codes.
  const AtSigns at_signs = code_start == '@' ? AtSigns::kNone : AtSigns::kMaybe;
  const bool within_row = colour_codes && at_signs == AtSigns::kNone;
  const int columns = screen_.Columns();
  TakePlace place{screen_.Colours(), screen_.CursorColumn(), {}, line_ends};
  Undrawn& undrawn = place.undrawn;
  undrawn.row = screen_.CursorRow();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (within_row && !since_at_) {
      i = TakeWithinRow(bytes, i, place);
      if (i == bytes.size()) break;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == code_start) {
      // As its kColour event: it writes nothing, and stands between texts.
      const int code = colour_codes ? ColourCodeByte(bytes.substr(i)) : -1;
      if (code < 0) break;
      undrawn.code_at = i;
      place.colours = ColoursOfCodeByte(code);
      dropped_since_text_ = true;
      i += kColourCodeSize;
      continue;
    }
    if (byte < 0x20) break;
    // As its kText event: written where and in the colours the screen
    // has before the renderer draws it.
    const std::size_t end = PlainTextEnd(bytes, i + 1, code_start);
    const std::string_view text = bytes.substr(i, end - i);
    if (place.column <= columns &&
        text.size() <= static_cast<std::size_t>(columns - place.column)) {
      undrawn.last = end - 1;
      undrawn.last_column = place.column + static_cast<int>(end - 1 - i);
      column_ = place.column;
      Text(text, place.colours, at_signs);
      place.column += static_cast<int>(text.size());
    } else {
      DrawTaken(ground, undrawn);
      PayOwed(Owed::kAll);
      lowest_is_bottom_row_ = false;
      column_ = 0;
      Text(text, screen_.Colours(), at_signs);
      // Drawn whole, as its event would be: it wraps.
      renderer_.TakeGroundText({text, ground.dialect, code_start});
      place.colours = screen_.Colours();
      undrawn.row = screen_.CursorRow();
      place.column = screen_.CursorColumn();
    }
    i = end;
    if (made_ >= kPieceSize) Flush();
  }
  DrawTaken(ground, undrawn);
  column_ = 0;
  return GroundTaken{i, place.lines_taken, place.line_start};
}

const std::array<std::uint64_t, 256> AnsiExporter::kColourBitsOfCode = [] {
  std::array<std::uint64_t, 256> bits{};
  for (int code = 0; code < 256; ++code) {
    bits[static_cast<std::size_t>(code)] = ColourBits(ColoursOfCodeByte(code));
  }
  return bits;
}();

// A CR LF pair taken after a text on the bottom row while the renderer is
// owed a line end: as DrawTaken then LineEndEvent would do it.  DrawTaken
// would find the line end owed and only move the cursor; LineEndEvent
// would write the line end (LineEnd: the colours on black first, in
// kUtf8Terminal), count the row and owe the line end again.  Its bytes at
// out: where they end, or nullptr (nothing counted) when the change to
// black is too long to keep.
template <AnsiForm kForm>
char* AnsiExporter::TakeLineEnd(TakenPen& pen, char* out) {
  if constexpr (kForm == AnsiForm::kUtf8Terminal) {
    const std::uint64_t black = OnBlack(pen.colours, blink_);
    const KeptSequence* kept = KeptFrom(pen.key, pen.colours, black);
    if (kept == nullptr) return nullptr;
    std::memcpy(out, kept->bytes.data(), kept->bytes.size());
    out += kept->size;
    pen = TakenPen{black, PenKeyOfBits(black)};
  }
  std::memcpy(out, "\r\n", 2);
  ++lines_;
  return out + 2;
}

// TakeGroundText's common case, pelgar's codes and texts that end before
// the last column, from bytes[i] on while nothing else comes: where it
// stops.  Each text is written as Text writes it when no "@" is within a
// code's reach (since_at_ unset, and the texts hold none): its colour
// change, if any, and its glyphs.  One look at the eight bytes from i
// says which comes: a code (the first byte is "@"), a text and where it
// ends if within them, or neither.  The stream's end and the colours (as
// ColourBits) in locals, which a store of the stream's bytes is not taken
// to change.  With LineEnds::kTaken, a CR LF after a text on the bottom
// row while the renderer is owed a line end is taken too (TakeLineEnd).
std::size_t AnsiExporter::TakeWithinRow(std::string_view bytes, std::size_t i,
                                        TakePlace& place) {
  return form_ == AnsiForm::kUtf8Terminal
             ? TakeWithinRowIn<AnsiForm::kUtf8Terminal>(bytes, i, place)
             : TakeWithinRowIn<AnsiForm::kCp437Art>(bytes, i, place);
}

template <AnsiForm kForm>
std::size_t AnsiExporter::TakeWithinRowIn(std::string_view bytes, std::size_t i,
                                          TakePlace& place) {
  // The room left in the row: a longer text reaches its last column.
  std::ptrdiff_t room = screen_.Columns() - place.column;
  TakenPen pen{ColourBits(place.colours), pen_key_};
  std::uint64_t colours = pen.colours;
  std::size_t code_at = place.undrawn.code_at;
  std::size_t last_end = 0;   // where the last text taken ends; 0: none
  std::size_t row_start = 0;  // where the row's texts taken here start
  const bool takes_lines = place.line_ends == LineEnds::kTaken &&
                           line_end_owed_ && place.undrawn.row == kScreenRows;
  char* out = buffer_.data() + made_;
  // A piece is handed on from here; past it is room for a row (of 255
  // texts and changes of 38 bytes at most): only a line end looks.
  char* const full = buffer_.data() + kPieceSize;
  if (out >= full) return i;
  while (i < bytes.size()) {
    const std::uint64_t word = EightBytesAt(bytes, i);
    if (const int code = ColourCodeInWord(word); code >= 0) {
      code_at = i;
      colours = kColourBitsOfCode[static_cast<std::size_t>(code)];
      i += kColourCodeSize;
      continue;
    }
    const std::uint64_t special = TextStopsIn(word);
    const auto plain = static_cast<std::size_t>(std::countr_zero(special) / 8);
    if (plain == 0) {
      if (!takes_lines || last_end <= row_start || out >= full ||
          (word & 0xFFFF) != kCrLfWord) {
        break;
      }
      char* const after = TakeLineEnd<kForm>(pen, out);
      if (after == nullptr) break;
      out = after;
      ++place.lines_taken;
      i += 2;
      row_start = i;
      room = screen_.Columns() - 1;
      continue;
    }
    const TextRun text = TextRunAt<kForm>(bytes, i, word, special);
    const std::size_t end = text.end;
    const std::size_t size = end - i;
    if (static_cast<std::ptrdiff_t>(size) > room) break;
    // Sync, with no branch on whether the colours change (as likely as
    // not): the kept change to the same colours is empty.
    const KeptSequence* kept = KeptFrom(pen.key, pen.colours, colours);
    if (kept == nullptr) break;
    std::memcpy(out, kept->bytes.data(), kept->bytes.size());
    out += kept->size;
    pen = TakenPen{colours, PenKeyOfBits(colours)};
    last_end = end;
    if (size < 16 && text.as_they_stand) {
      // Its bytes as they stand, in two stores (the next bytes made
      // overwrite the spare ones).
      StoreLowFirstWord(word, out);
      StoreLowFirstWord(text.next, out + 8);
      out += size;
    } else {
      out = WriteTaken<kForm>(bytes.substr(i, size), out);
    }
    room -= static_cast<std::ptrdiff_t>(size);
    i = end;
  }
  MadeTo(out);
  if (pen.key != pen_key_) SetPen(ColoursOfBits(pen.colours));
  // A code taken after all that was written stands between texts.
  if (code_at != place.undrawn.code_at) {
    dropped_since_text_ = code_at >= std::max(last_end, row_start);
  } else if (last_end != 0 || row_start != 0) {
    dropped_since_text_ = false;
  }
  place.colours = ColoursOfBits(colours);
  place.column = screen_.Columns() - static_cast<int>(room);
  place.undrawn.code_at = code_at;
  if (row_start != 0) LineEndsTaken(row_start, place);
  if (last_end > row_start) {
    place.undrawn.last = last_end - 1;
    place.undrawn.last_column = place.column - 1;
  }
  return i;
}

// After the line ends TakeWithinRow took (counted, the last before
// start): the last is owed to the renderer, as OweLineEnd leaves it; what
// was taken on the rows before is drawn by none.
void AnsiExporter::LineEndsTaken(std::size_t start, TakePlace& place) {
  screen_.MoveCursor(kScreenRows, 1);
  lowest_is_bottom_row_ = false;
  place.line_start = start;
  place.undrawn.last = kNothing;
}

void AnsiExporter::DrawTaken(const GroundText& ground, Undrawn& undrawn) {
  if (undrawn.last != kNothing && line_end_owed_ &&
      undrawn.row == kScreenRows) {
    // The renderer's lowest row drawn on is still the bottom row, which
    // the text makes it: only the cursor moves on, and the line end owed
    // is no longer owed (see OweLineEnd).
    screen_.MoveCursor(kScreenRows, undrawn.last_column + 1);
    line_end_owed_ = false;
    lowest_is_bottom_row_ = true;
  } else if (undrawn.last != kNothing) {
    PayOwed(Owed::kAll);
    screen_.MoveCursor(undrawn.row, undrawn.last_column);
    text_event_.text = ground.bytes.substr(undrawn.last, 1);
    renderer_.OnEvent(text_event_);
    lowest_is_bottom_row_ = undrawn.row == kScreenRows;
  }
  if (undrawn.code_at != kNothing) {
    // The screen's colours at once; the renderer's graphics, which only
    // the renderer's own events read, are owed: a later code's make them
    // moot.
    colour_event_.colours =
        ColoursOfCode(ground.bytes.substr(undrawn.code_at, kColourCodeSize));
    screen_.SetColours(colour_event_.colours);
    colours_owed_ = true;
  }
  undrawn.last = kNothing;
  undrawn.code_at = kNothing;
}

// One character in UTF-8, where the viewer draws it.  After the last column the
// viewer's screen is at once on the next row, a modern terminal only at
// the next character: CR LF takes it there, so a line end, cursor move or
// wider terminal that follows finds it where the viewer has it.
void AnsiExporter::Glyph(unsigned char byte) {
  Sync(screen_.Colours());
  if (dropped_since_text_) Separate();
  dropped_since_text_ = false;
  const auto glyph = static_cast<char>(byte);
  MadeTo(WriteGlyphs(std::string_view(&glyph, 1), Room(GlyphsRoom(1))));
  since_at_ = byte == '@' ? std::optional<int>(0)
              : since_at_ && *since_at_ < kCodeReach
                  ? std::optional<int>(*since_at_ + 1)
                  : std::nullopt;
  // The renderer has not drawn this text yet: count where it goes.
  column_ = column_ == 0 ? screen_.CursorColumn() : column_;
  if (column_ == screen_.Columns()) {
    WrapAfterLastColumn();
  } else {
    ++column_;
  }
}

void AnsiExporter::Control(unsigned char byte) {
  switch (byte) {
    case 0x07:  // BEL: the viewer shows nothing
      return;
    case '\t':
      // Every reader moves on to its tab stop, and none draws a tab.
      Put("\t");
      since_at_.reset();
      dropped_since_text_ = false;
      return;
    default:
      break;
  }
  if (form_ == AnsiForm::kCp437Art) {
    const char shown = ArtByteFor(byte);
    Text(std::string_view(&shown, 1), screen_.Colours(), AtSigns::kMaybe);
  } else {
    Glyph(byte);
  }
}

void AnsiExporter::WrapAfterLastColumn() {
  BlackBeforeLineEnd();
  Put("\r\n");
  since_at_.reset();
  column_ = 1;
}

void AnsiExporter::LineEnd(LineEndForm form) {
  if (form == LineEndForm::kLoneCr) {
    // Back to column 1 of the row, which every reader takes a CR for.
    Put("\r");
  } else {
    if (form_ == AnsiForm::kUtf8Terminal) BlackBeforeLineEnd();
    Put("\r\n");
  }
  since_at_.reset();
  dropped_since_text_ = false;
}

void AnsiExporter::Csi(const DisplayEvent& event) {
  const CsiSequence& csi = *event.csi;
  const int row = screen_.CursorRow();
  const int column = screen_.CursorColumn();
  const Attribute colours = screen_.Colours();
  renderer_.OnEvent(event);
  if (csi.private_marker || csi.intermediate) return;
  const auto move = [&](int by, char forward, char back) {
    if (by == 0) return;
    const int n = by > 0 ? by : -by;
    Sequence((n == 1 ? "" : std::to_string(n)) + (by > 0 ? forward : back));
  };
  const auto erase = [&](char final_byte, int max) {
    const int n = csi.Parameter(0, 0);
    if (n > max) return;
    Sync(colours);
    if (final_byte == 'J' && n == 2) {
      Sequence("2J");
      Sequence("H");  // as the viewer and an ANSI-BBS terminal do
    } else {
      Sequence((n == 0 ? "" : std::to_string(n)) + final_byte);
    }
  };
  switch (csi.final_byte) {
    case 'A':
    case 'B':
      move(screen_.CursorRow() - row, 'B', 'A');
      break;
    case 'C':
    case 'D':
      move(screen_.CursorColumn() - column, 'C', 'D');
      break;
    case 'H':
    case 'f': {
      const int to_row = screen_.CursorRow();
      const int to_column = screen_.CursorColumn();
      Sequence(to_column == 1
                   ? (to_row == 1 ? "H" : std::to_string(to_row) + "H")
                   : std::to_string(to_row) + ";" + std::to_string(to_column) +
                         "H");
      break;
    }
    case 's':
    case 'u':
      Sequence(std::string(1, csi.final_byte));
      break;
    case 'J':
      erase('J', 2);
      break;
    case 'K':
      erase('K', 2);
      break;
    default:  // 'm' and whatever the viewer ignores
      break;
  }
}

void AnsiExporter::ChangeColours(Attribute wanted) {
  const KeptSequence& kept = KeptChange(wanted);
  if (kept.size == KeptSequence::kTooLong) {
    Sequence(std::string_view(ChangeSequence(wanted)).substr(2));
  } else {
    // As Sequence, in one store of all the bytes kept.
    StoreKept(kept);
    since_at_.reset();
    dropped_since_text_ = false;
  }
  SetPen(wanted);
}

std::string AnsiExporter::ChangeSequence(Attribute wanted) const {
  return "\x1b[" +
         std::string(ChangeParameters(form_, pen_, wanted, blink_).View()) +
         "m";
}

// A file changes between a few colours over and over: each change's
// sequence is made once and kept, by the colours before and after, in the
// first free one of a few places its key hashes to (else the first).
const AnsiExporter::KeptSequence& AnsiExporter::KeptElsewhere(
    std::uint64_t key, std::size_t first, Attribute wanted) {
  for (std::size_t probe = 0; probe < kKeptProbes; ++probe) {
    KeptSequence& kept = kept_sequences_[(first + probe) & kKeptMask];
    if (kept.key == key) return kept;
    if (kept.key == 0) return Keep(kept, key, wanted);
  }
  return Keep(kept_sequences_[first], key, wanted);
}

const AnsiExporter::KeptSequence& AnsiExporter::Keep(KeptSequence& kept,
                                                     std::uint64_t key,
                                                     Attribute wanted) {
  kept.key = key;
  kept.size = 0;
  // From colours to the same ones nothing is written.
  if (pen_ == wanted) return kept;
  const Parameters parameters = ChangeParameters(form_, pen_, wanted, blink_);
  const std::size_t size = parameters.size() + 3;  // "ESC [", "m"
  if (size > kept.bytes.size()) {
    // Not kept (so a kept change found is never too long): made each time.
    kept.key = 0;
    kept.size = KeptSequence::kTooLong;
    return kept;
  }
  kept.bytes[0] = '\x1b';
  kept.bytes[1] = '[';
  std::memcpy(kept.bytes.data() + 2, parameters.View().data(),
              parameters.size());
  kept.bytes[size - 1] = 'm';
  kept.size = static_cast<std::uint8_t>(size);
  return kept;
}

void AnsiExporter::Sequence(std::string_view body) {
  Put("\x1b[");
  Put(body);
  since_at_.reset();
  dropped_since_text_ = false;
}

// A terminal fills the row a line end scrolls in with its background
// colour; the viewer's is blank on black.
void AnsiExporter::BlackBeforeLineEnd() {
  if (!pen_) return;
  Sync(ColoursOfBits(OnBlack(ColourBits(*pen_), blink_)));
}

// Sets again the colour the reader has: a sequence that changes nothing,
// between text that would otherwise read as a display code.
void AnsiExporter::Separate() {
  if (!since_at_ || !pen_) return;
  const Parameter colour = form_ == AnsiForm::kCp437Art
                               ? Colour('3', pen_->foreground)
                               : Utf8Foreground(*pen_);
  Sequence(std::string(colour.View()) + "m");
}

void AnsiExporter::Flush() {
  if (made_ == 0) return;
  // The one buffer is kept: memory stays flat however long the stream.
  write_(std::string_view(buffer_.data(), made_));
  bytes_ += made_;
  made_ = 0;
}

void AnsiExporter::Grow(std::size_t most) {
  buffer_.resize(2 * (made_ + most));
}

void AnsiExporter::Abandon() {
  // A terminal left in the file's colours would keep them for the shell.
  if (pen_ && form_ == AnsiForm::kUtf8Terminal) Sequence("0m");
  Flush();
}

// A line end on the bottom row right after text was drawn on it (most
// lines of a long file) is not handed to the renderer at once.  There it
// would report the top row (which the exporter counts itself), scroll
// (cells, which the exporter never reads), put the cursor in column 1 (put
// there here) and make the lowest row drawn on the one above, the only
// thing the renderer would not have.  A text then taken on the bottom row
// makes that row the lowest drawn on either way: the line end is no longer
// owed, and the renderer need not even draw the text (DrawTaken).
// Whatever else comes first gets the renderer the line end first.
void AnsiExporter::OweLineEnd() {
  ++lines_;
  screen_.MoveCursor(kScreenRows, 1);
  line_end_owed_ = true;
}

void AnsiExporter::PayOwed(Owed what) {
  if (colours_owed_ && what == Owed::kAll) {
    colours_owed_ = false;
    renderer_.OnEvent(colour_event_);
  }
  if (line_end_owed_) {
    line_end_owed_ = false;
    --lines_;  // the renderer reports the row itself
    renderer_.OnEvent(line_end_event_);
  }
}

void AnsiExporter::Finish() {
  PayOwed(Owed::kAll);
  renderer_.Finish();
  // The reader is left as it was found: an art reader in light grey on
  // black, a terminal in its own colours.
  if (pen_ && (form_ == AnsiForm::kUtf8Terminal || *pen_ != Attribute{})) {
    Sequence("0m");
  }
  Flush();
}

}  // namespace quillpod
