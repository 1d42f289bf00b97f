#include "view/ansi_export.h"

#include <algorithm>
#include <utility>

#include "console/plain_screen.h"
#include "display/colour_table.h"
#include "display/display_codes.h"
#include "display/plain_text_run.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

// Handed on once this much is made, and after every block.
constexpr std::size_t kPieceSize = 64 * 1024;

// Text further than this from its last "@" cannot end a code.
constexpr int kCodeReach = static_cast<int>(kLongestCode);

void AddParameter(std::string& params, std::string_view parameter) {
  if (!params.empty()) params += ';';
  params += parameter;
}

std::string Colour(char kind, int dos) {
  return std::string{kind, AnsiColourDigit(dos)};
}

// Art readers and DOS terminals know only 0, 1, 5 and the colours: bold and
// blink go off with a reset alone.
std::string ArtParameters(const Attribute& from, const Attribute& to) {
  const bool from_bold = from.foreground >= 8;
  const bool to_bold = to.foreground >= 8;
  std::string reset = "0";
  if (to_bold) AddParameter(reset, "1");
  if (to.blink) AddParameter(reset, "5");
  if ((to.foreground & 7) != 7) AddParameter(reset, Colour('3', to.foreground));
  if (to.background != 0) AddParameter(reset, Colour('4', to.background));
  if ((from_bold && !to_bold) || (from.blink && !to.blink)) return reset;
  std::string keep;
  if (to_bold && !from_bold) AddParameter(keep, "1");
  if (to.blink && !from.blink) AddParameter(keep, "5");
  if ((to.foreground & 7) != (from.foreground & 7)) {
    AddParameter(keep, Colour('3', to.foreground));
  }
  if (to.background != from.background) {
    AddParameter(keep, Colour('4', to.background));
  }
  return keep.size() <= reset.size() ? keep : reset;
}

std::string Utf8Foreground(const Attribute& pen) {
  return Colour(pen.foreground >= 8 ? '9' : '3', pen.foreground);
}

std::string Utf8Background(const Attribute& pen, BlinkShown blink) {
  if (pen.blink && blink == BlinkShown::kBrightBackground) {
    return "10" + std::string(1, AnsiColourDigit(pen.background));
  }
  return Colour('4', pen.background);
}

// A modern terminal's default colours belong to its theme: after a reset
// both colours are set again, so black and light grey stay what they are.
std::string Utf8Parameters(const std::optional<Attribute>& from,
                           const Attribute& to, BlinkShown blink) {
  const bool shows_blink = blink == BlinkShown::kBlinking;
  std::string reset = "0";
  if (to.blink && shows_blink) AddParameter(reset, "5");
  AddParameter(reset, Utf8Foreground(to));
  AddParameter(reset, Utf8Background(to, blink));
  if (!from) return reset;
  std::string keep;
  if (shows_blink && from->blink != to.blink) {
    AddParameter(keep, to.blink ? "5" : "25");
  }
  if (Utf8Foreground(*from) != Utf8Foreground(to)) {
    AddParameter(keep, Utf8Foreground(to));
  }
  if (Utf8Background(*from, blink) != Utf8Background(to, blink)) {
    AddParameter(keep, Utf8Background(to, blink));
  }
  return keep.size() <= reset.size() ? keep : reset;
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
  // An art reader starts in light grey on black; a terminal's colours are
  // not known.
  if (form_ == AnsiForm::kCp437Art) pen_ = Attribute{};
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
  ReportLoss(event);
  const std::size_t before = piece_.size();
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
  if (!text && piece_.size() == before) dropped_since_text_ = true;
  if (!rendered) renderer_.OnEvent(event);
  column_ = 0;
  if (piece_.size() >= kPieceSize) Flush();
}

void AnsiExporter::Text(std::string_view bytes, Attribute colours,
                        AtSigns at_signs) {
  if (form_ == AnsiForm::kCp437Art) {
    Sync(colours);
    if (dropped_since_text_) Separate();
    dropped_since_text_ = false;
    piece_.append(bytes);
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
    AppendGlyphs(stretch, piece_);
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
      BlackBeforeLineEnd();
      piece_ += "\r\n";
      since_at_.reset();
      column_ = 1;
    } else {
      column_ = column + static_cast<int>(stretch.size());
    }
  }
}

std::size_t AnsiExporter::TakeGroundText(const GroundText& ground) {
  const std::string_view bytes = ground.bytes;
  // What the renderer has not drawn yet, from drawn_to on, changes the
  // screen only so: its codes set the colours, its texts move the cursor
  // along the row, short of the last column.  It is drawn in one take
  // before a text that reaches the last column, and at the end.
  std::size_t drawn_to = 0;
  const auto draw = [&](std::size_t to) {
    if (to > drawn_to) {
      renderer_.TakeGroundText({bytes.substr(drawn_to, to - drawn_to),
                                ground.dialect, ground.code_start});
    }
    drawn_to = to;
  };
  // A run of plain text holds no "@" where "@" starts the dialect's codes.
  const AtSigns at_signs =
      ground.code_start == '@' ? AtSigns::kNone : AtSigns::kMaybe;
  const int columns = screen_.Columns();
  Attribute colours = screen_.Colours();
  int column = screen_.CursorColumn();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    std::size_t end = i;
    if (IsPlainText(byte, ground.code_start)) {
      // As its kText event: written where and in the colours the screen
      // has before the renderer draws it.
      end = PlainTextEnd(bytes, i + 1, ground.code_start);
      const std::string_view text = bytes.substr(i, end - i);
      if (column > columns ||
          text.size() > static_cast<std::size_t>(columns - column)) {
        draw(i);
        column_ = 0;
        Text(text, screen_.Colours(), at_signs);
        draw(end);
        colours = screen_.Colours();
        column = screen_.CursorColumn();
      } else {
        column_ = column;
        Text(text, colours, at_signs);
        column += static_cast<int>(text.size());
      }
    } else if (ground.dialect == CodeDialect::kPelgar &&
               StartsWithColourCode(bytes.substr(i, kColourCodeSize))) {
      // As its kColour event: it writes nothing, and stands between texts.
      end = i + kColourCodeSize;
      colours = ColoursOfCode(bytes.substr(i, kColourCodeSize));
      dropped_since_text_ = true;
    } else {
      break;
    }
    i = end;
    if (piece_.size() >= kPieceSize) Flush();
  }
  draw(i);
  column_ = 0;
  return i;
}

// One character in UTF-8, where the viewer draws it.  After the last column the
// viewer's screen is at once on the next row, a modern terminal only at
// the next character: CR LF takes it there, so a line end, cursor move or
// wider terminal that follows finds it where the viewer has it.
void AnsiExporter::Glyph(unsigned char byte) {
  Sync(screen_.Colours());
  if (dropped_since_text_) Separate();
  dropped_since_text_ = false;
  AppendUtf8(Cp437Glyph(byte), piece_);
  since_at_ = byte == '@' ? std::optional<int>(0)
              : since_at_ && *since_at_ < kCodeReach
                  ? std::optional<int>(*since_at_ + 1)
                  : std::nullopt;
  // The renderer has not drawn this text yet: count where it goes.
  column_ = column_ == 0 ? screen_.CursorColumn() : column_;
  if (column_ == screen_.Columns()) {
    BlackBeforeLineEnd();
    piece_ += "\r\n";
    since_at_.reset();
    column_ = 1;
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
      piece_ += '\t';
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

void AnsiExporter::LineEnd(LineEndForm form) {
  if (form == LineEndForm::kLoneCr) {
    // Back to column 1 of the row, which every reader takes a CR for.
    piece_ += '\r';
  } else {
    if (form_ == AnsiForm::kUtf8Terminal) BlackBeforeLineEnd();
    piece_ += "\r\n";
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

void AnsiExporter::Sync(Attribute wanted) {
  if (pen_ == wanted) return;
  // A file changes between a few colours over and over: each change's
  // sequence is made once and kept.
  const auto bits = [](const Attribute& colours) {
    return std::uint64_t{colours.foreground} |
           std::uint64_t{colours.blink} << 8 |
           std::uint64_t{colours.background} << 16;
  };
  const std::uint64_t key = std::uint64_t{1} << 63 |
                            std::uint64_t{pen_.has_value()} << 62 |
                            (pen_ ? bits(*pen_) : 0) << 24 | bits(wanted);
  KeptSequence& kept = kept_sequences_[(key * 0x9E3779B97F4A7C15) >> 56 &
                                       (kept_sequences_.size() - 1)];
  if (kept.key != key) {
    const std::string sequence =
        "\x1b[" +
        (form_ == AnsiForm::kCp437Art ? ArtParameters(*pen_, wanted)
                                      : Utf8Parameters(pen_, wanted, blink_)) +
        "m";
    if (sequence.size() > kept.bytes.size()) {  // none is so long
      pen_ = wanted;
      Sequence(std::string_view(sequence).substr(2));
      return;
    }
    kept.key = key;
    kept.size = static_cast<std::uint8_t>(sequence.size());
    std::copy(sequence.begin(), sequence.end(), kept.bytes.begin());
  }
  pen_ = wanted;
  // As Sequence, in one append.
  piece_.append(kept.bytes.data(), kept.size);
  since_at_.reset();
  dropped_since_text_ = false;
}

void AnsiExporter::Sequence(std::string_view body) {
  piece_ += "\x1b[";
  piece_ += body;
  since_at_.reset();
  dropped_since_text_ = false;
}

// A terminal fills the row a line end scrolls in with its background
// colour; the viewer's is blank on black.
void AnsiExporter::BlackBeforeLineEnd() {
  if (!pen_) return;
  Attribute black = *pen_;
  black.background = 0;
  if (blink_ == BlinkShown::kBrightBackground) black.blink = false;
  Sync(black);
}

// Sets again the colour the reader has: a sequence that changes nothing,
// between text that would otherwise read as a display code.
void AnsiExporter::Separate() {
  if (!since_at_ || !pen_) return;
  Sequence((form_ == AnsiForm::kCp437Art ? Colour('3', pen_->foreground)
                                         : Utf8Foreground(*pen_)) +
           "m");
}

void AnsiExporter::Flush() {
  if (piece_.empty()) return;
  // The one buffer is kept: memory stays flat however long the stream.
  write_(piece_);
  bytes_ += piece_.size();
  piece_.clear();
}

void AnsiExporter::Abandon() {
  // A terminal left in the file's colours would keep them for the shell.
  if (pen_ && form_ == AnsiForm::kUtf8Terminal) Sequence("0m");
  Flush();
}

void AnsiExporter::Finish() {
  renderer_.Finish();
  // The reader is left as it was found: an art reader in light grey on
  // black, a terminal in its own colours.
  if (pen_ && (form_ == AnsiForm::kUtf8Terminal || *pen_ != Attribute{})) {
    Sequence("0m");
  }
  Flush();
}

}  // namespace quillpod
