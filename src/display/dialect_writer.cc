#include "display/dialect_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "display/dialect_codes.h"
#include "display/display_codes.h"
#include "display/plain_text_run.h"

namespace quillpod {
namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
// Pauses waiting for their row; more on one screen is no display anyone
// reads, and they are written at once instead.
constexpr std::size_t kMaxMarks = 256;
// Longer than any code of any dialect: what follows a code's first byte
// further on cannot make it one.
constexpr std::size_t kCodeReach = 24;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kHeart = 0x03;

// The first event of some output: enough to tell whether its first byte
// is read as text.
class FirstEvent : public DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override {
    if (!kind) kind = event.kind;
  }
  std::optional<DisplayEventKind> kind;
};

// Whether after, a code start byte and what is written after it, is read
// with it as a code.
bool StartsCode(CodeDialect dialect, std::string_view after) {
  DisplayLexer lexer(dialect);
  FirstEvent first;
  lexer.Feed(after, first);
  if (!lexer.Ended()) lexer.Finish(first);
  return first.kind != DisplayEventKind::kText;
}

// Rows the log of the drawing keeps before it starts again at the top row
// (at least three screens: by then the rows a clear left blank have all
// scrolled away); more makes starting again rarer.
constexpr std::size_t kMaxLogRows = 8 * kScreenRows;

constexpr std::string_view kBlanks =
    "                                                                    "
    "                                                                    ";
static_assert(kBlanks.size() >= kScreenColumns);

// Colours as one byte, the DOS attribute, for the direct writing's own
// comparing and copying: an Attribute just stored field by field and then
// loaded whole waits for the stores (why: bench/RESULTS.md).
std::uint8_t Pack(const Attribute& colours) {
  return static_cast<std::uint8_t>(colours.foreground |
                                   colours.background << 4 |
                                   (colours.blink ? 0x80 : 0));
}

Attribute Unpack(std::uint8_t packed) {
  Attribute colours;
  colours.foreground = static_cast<std::uint8_t>(packed & 15);
  colours.background = static_cast<std::uint8_t>((packed >> 4) & 7);
  colours.blink = packed >= 0x80;
  return colours;
}

bool MovesCursor(const CsiSequence& csi) {
  if (csi.private_marker || csi.intermediate) return false;
  return std::string_view("ABCDHfu").find(csi.final_byte) !=
         std::string_view::npos;
}

// ESC [ J and ESC [ K: blank cells in the colours in force.
bool Erases(const DisplayEvent& event) {
  return event.kind == DisplayEventKind::kCsi && !event.csi->private_marker &&
         !event.csi->intermediate &&
         (event.csi->final_byte == 'J' || event.csi->final_byte == 'K');
}

bool ClearsScreen(const DisplayEvent& event) {
  return event.kind == DisplayEventKind::kClearScreen ||
         (event.kind == DisplayEventKind::kCsi && !event.csi->private_marker &&
          !event.csi->intermediate && event.csi->final_byte == 'J' &&
          event.csi->Parameter(0, 0) == 2);
}

}  // namespace

void DialectWriter::Buffer::Grow(std::size_t count) {
  bytes_.resize(std::max(2 * bytes_.size(), size_ + count));
}

void DialectWriter::Buffer::insert(std::size_t at, std::string_view bytes) {
  if (bytes.empty()) return;
  Room(bytes.size());
  char* const from = bytes_.data() + at;
  std::memmove(from + bytes.size(), from, size_ - at);
  std::memcpy(from, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void DialectWriter::Buffer::EraseFront(std::size_t count) {
  if (count == 0) return;
  char* const first = bytes_.data();
  std::memmove(first, first + count, size_ - count);
  size_ -= count;
}

std::string DescribeColours(Attribute colours) {
  std::string text = "colours ";
  AppendAttributeDigits(colours, text);
  return text;
}

DialectWriter::DialectWriter(CodeDialect dialect,
                             std::function<void(std::string_view)> write,
                             LossSink loss, std::uint64_t placed_losses)
    : dialect_(dialect),
      write_(std::move(write)),
      loss_(std::move(loss)),
      placed_left_(placed_losses),
      hooks_{[this](const ScreenRow& row) {
               if (!replaying_) Row(row);
             },
             {},
             {},
             {}},
      renderer_(screen_, hooks_) {
  for (int c = 0; c < 256; ++c) {
    special_[static_cast<std::size_t>(c)] =
        c == kEscape || (c == kHeart && dialect_ == CodeDialect::kWwiv) ||
        (c != 0 && c == CodeStartByte(dialect_));
  }
  exact_colours_ = true;
  for (int a = 0; a < 256; ++a) {
    const auto packed = static_cast<std::uint8_t>(a);
    nearest_[packed] = Pack(NearestColours(dialect_, Unpack(packed)));
    exact_colours_ = exact_colours_ && nearest_[packed] == packed;
  }
  StartDirectRow();
  log_rows_.push_back(0);
}

void DialectWriter::OnEvent(const DisplayEvent& event) {
  // A dialect that holds every colour loses only control bytes.
  if (!exact_colours_ || event.kind == DisplayEventKind::kControl) {
    ReportLosses(event);
  }
  if (direct_) {
    if (DirectEvent(event)) {
      if (committed_ >= kPieceSize) Flush();
      return;
    }
    UseScreen();
  }
  ScreenEvent(event);
}

namespace {

// Where the run of text from block[from] ends for the take: at the first
// byte that is not plain text in the dialect read (start) or that is the
// code start byte of the dialect written (written; 0: none).
std::size_t TakenRunEnd(std::string_view block, std::size_t from,
                        unsigned char start, unsigned char written) {
  if (written == 0 || written == start) {
    return PlainTextEnd(block, from, start);
  }
  return PlainTextEnd(block, from, start, written);
}

// The bytes of the block the take may read from a run's start: its end
// looked for in two words at once, the run copied 32 bytes at a time.
constexpr std::size_t kReadAhead = 32;
constexpr std::size_t kCopy = 32;

// The index of the lowest byte whose high bit found holds, 8 if none: a
// stop bit keeps the count from asking whether found is 0, which would be
// a branch.
constexpr int LowestByteFound(std::uint64_t found) {
  return (std::countr_zero(found >> 7 | std::uint64_t{1} << 63) + 1) / 8;
}

// As TakenRunEnd from block[from], which is plain text: the first two
// words looked at together, so that the run's end (a word and its space
// between two codes, most often) is found with no loop whose end is
// mispredicted.  Sixteen bytes of the block from block[from] are read.
std::size_t TakenRunEndNear(std::string_view block, std::size_t from,
                            unsigned char start, unsigned char written) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto special = [&](std::size_t at) {
      std::uint64_t word = 0;
      std::memcpy(&word, block.data() + at, sizeof word);
      return (ControlsOf(word) | BytesEqualTo(word, start) |
              BytesEqualTo(word, written)) &
             kHighBits;
    };
    const std::uint64_t first = special(from);
    const std::uint64_t second = special(from + 8);
    // Only the lowest byte found is exact (plain_text_run.h), so the
    // second word counts only when the first holds none: as arithmetic,
    // not a branch, which would be mispredicted as often as taken.
    const int first_end = LowestByteFound(first);
    const int second_end = LowestByteFound(second);
    const auto end =
        static_cast<std::size_t>(first_end + (first_end >> 3) * second_end);
    if (end < 16) return from + end;
  }
  return TakenRunEnd(block, from + 1, start, written);
}

// count bytes from from to to, a fixed kCopy first: kCopy bytes from from
// can be read, and count + kCopy written at to.
inline void CopyRun(char* to, const char* from, std::size_t count) {
  std::memcpy(to, from, kCopy);
  if (count > kCopy) std::memcpy(to + kCopy, from + kCopy, count - kCopy);
}

// The count of the bytes of run up to its last that is not a space; eight
// bytes from run.data() can be read.  Read from the block, not from the
// copy just stored, which the load would wait for.
inline std::size_t WithoutTrailingSpaces(std::string_view run) {
  std::size_t count = run.size();
  if constexpr (std::endian::native == std::endian::little) {
    // The last eight bytes of the run, or all of a shorter one and what
    // follows it, which is masked off; the high bit of each byte that is
    // not a space, exactly (no carry runs from byte to byte).
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    const std::size_t from = count >= 8 ? count - 8 : 0;
    const auto shown = static_cast<unsigned>(std::min<std::size_t>(count, 8));
    std::uint64_t word = 0;
    std::memcpy(&word, run.data() + from, sizeof word);
    const std::uint64_t other = word ^ kSpaces;
    std::uint64_t kept =
        (((other & ~kHighBits) + ~kHighBits) | other) & kHighBits;
    kept &= ~std::uint64_t{0} >> (64 - 8 * shown);
    if (kept != 0) return from + 8 - std::countl_zero(kept) / 8;
    count = from;
  }
  while (count > 0 && run[count - 1] == ' ') --count;
  return count;
}

}  // namespace

// The codes from colours from to to, kept for the next time.
inline void DialectWriter::AppendCodes(std::uint8_t from, std::uint8_t to) {
  const auto key = static_cast<std::uint32_t>(from << 8 | to);
  CachedCodes& cached = codes_[CodesSlot(key)];
  if (cached.key != key && !CacheCodes(key, cached)) return;
  piece_.append(cached.codes.data(), cached.size);
}

// As ReportLosses decides for text in colours_: true when it would hand
// no loss to the sink (one past those placed is counted here), and then it
// is as if it had looked.  Colours just checked give no loss again, so the
// check needs no test of that; and it is arithmetic, not branches, as the
// words' colours come in any order.
inline bool DialectWriter::NoPlacedColourLoss() {
  const int colours = colours_;
  const bool lost =
      (nearest_[colours_] != colours) & (lost_colours_ != colours);
  if (lost & (placed_left_ != 0)) return false;
  // A mask: a conditional move here is made into a branch.
  const int chosen = -static_cast<int>(lost);
  lost_colours_ = (colours & chosen) | (lost_colours_ & ~chosen);
  counted_ += static_cast<std::uint64_t>(lost);
  checked_colours_ = colours;
  return true;
}

std::size_t DialectWriter::TakeGroundText(const GroundText& ground) {
  if (!direct_) return 0;
  const std::string_view bytes = ground.bytes;
  const bool colour_codes = ground.dialect == CodeDialect::kPelgar;
  const unsigned char written = CodeStartByte(dialect_);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == ground.code_start) {
      // Only a whole "@Xbf" here; anything else comes as its events.
      // (i is within bytes: views made without substr's test of that.)
      const int code =
          colour_codes ? ColourCodeByte({bytes.data() + i, bytes.size() - i})
                       : -1;
      if (code < 0) break;
      // As DirectEvent takes the code's event (ColoursOfCode): the
      // attribute byte as it stands.
      colours_ = static_cast<std::uint8_t>(code);
      renderer_behind_ = true;
      i += kColourCodeSize;
      continue;
    }
    if (byte < 0x20) break;
    // Colours the dialect lacks are reported at their place, which only
    // the text's event knows; once the losses placed are all met, the take
    // counts them itself.
    if (!exact_colours_ && !NoPlacedColourLoss()) {
      break;
    }
    if (byte == written) {
      // A code start byte of the dialect written: as its event would be.
      DirectText(bytes.substr(i, 1));
      ++i;
      continue;
    }
    const bool near = bytes.size() - i >= kReadAhead;
    const std::size_t end =
        near ? TakenRunEndNear(bytes, i, ground.code_start, written)
             : TakenRunEnd(bytes, i + 1, ground.code_start, written);
    std::string_view run(bytes.data() + i, end - i);
    i = end;
    if (run.size() > static_cast<std::size_t>(kScreenColumns - column_)) {
      DirectText(run);
      continue;
    }
    // Too near the block's end to read past the run: from a copy.
    std::array<char, kScreenColumns + kReadAhead> copy;
    if (!near) {
      copy.fill(' ');
      run = std::string_view(copy.data(), run.copy(copy.data(), run.size()));
    }
    DirectRun(run);
  }
  if (committed_ >= kPieceSize) Flush();
  return i;
}

// As DirectText and DirectCells write text that ends before the last
// column and holds no byte written otherwise than as itself; kReadAhead
// bytes can be read from run.data().  The codes where the colours change
// (none between the same colours: no test of whether they did), then the
// characters, each copied as one piece of fixed size.
inline void DialectWriter::DirectRun(std::string_view run) {
  const std::uint8_t colours = colours_;
  const std::size_t length = run.size();
  steps_.push_back(Step{Step::Kind::kDraw, colours,
                        static_cast<std::uint32_t>(drawn_.size()),
                        static_cast<std::uint32_t>(length)});
  CopyRun(drawn_.Room(kCopy + length), run.data(), length);
  drawn_.Added(length);
  const std::uint8_t nearest = nearest_[colours];
  const auto key = static_cast<std::uint32_t>(direct_pen_ << 8 | nearest);
  const CachedCodes& cached = codes_[CodesSlot(key)];
  char* out = piece_.Room(2 * kCopy + length);
  if (cached.key == key) {
    std::memcpy(out, cached.codes.data(), cached.codes.size());
    out += cached.size;
    piece_.Added(cached.size);
  } else {
    AppendCodes(direct_pen_, nearest);
    out = piece_.Room(kCopy + length);
  }
  direct_pen_ = nearest;
  before_ = colours;
  CopyRun(out, run.data(), length);
  piece_.Added(length);
  // One past the last cell not blank.
  const std::size_t trimmed = WithoutTrailingSpaces(run);
  // As a mask, not a branch: the colours of words come in any order.
  const std::size_t blank = 0 - std::size_t{colours == blank_colours_};
  const std::size_t last = length - ((length - trimmed) & blank);
  if (last > 0) {
    last_drawn_column_ = column_ + static_cast<int>(last) - 1;
    drawn_end_ = piece_.size() - (length - last);
    drawn_pen_ = nearest;
  }
  column_ += static_cast<int>(length);
}

void DialectWriter::ScreenEvent(const DisplayEvent& event) {
  if (ClearsScreen(event)) {
    ClearScreen(event);
  } else if (event.kind == DisplayEventKind::kPause) {
    MarkHere(event, PauseCode(dialect_), kPauseLost);
  } else if (event.kind == DisplayEventKind::kMoreOn) {
    MarkHere(event, MoreOnCode(dialect_), kMoreOnLost);
  } else if (event.kind == DisplayEventKind::kCsi && MovesCursor(*event.csi)) {
    const int row = screen_.CursorRow();
    const int column = screen_.CursorColumn();
    renderer_.OnEvent(event);
    if (row != screen_.CursorRow() || column != screen_.CursorColumn()) {
      Lose(event, "cursor move", "the screen it draws, row by row");
    }
  } else {
    renderer_.OnEvent(event);
  }
  if (piece_.size() >= kPieceSize) Flush();
}

void DialectWriter::ReportLosses(const DisplayEvent& event) {
  // What draws: text, control bytes but TAB and BEL, erases.
  if (event.kind == DisplayEventKind::kText) {
    if (event.text.empty()) return;
  } else if (event.kind == DisplayEventKind::kControl) {
    if (event.byte == '\t' || event.byte == 0x07) return;
  } else if (!Erases(event)) {
    return;
  }
  const std::uint8_t packed = direct_ ? colours_ : Pack(screen_.Colours());
  // The same colours as last time give the same answer; a dialect that
  // holds every colour loses none.
  if (!exact_colours_ && checked_colours_ != packed) {
    checked_colours_ = packed;
    const std::uint8_t nearest = nearest_[packed];
    if (nearest != packed && lost_colours_ != packed) {
      lost_colours_ = packed;
      if (!Counted()) {
        Place(ConversionLoss{event.line, event.column,
                             DescribeColours(Unpack(packed)),
                             DescribeColours(Unpack(nearest))});
      }
    }
  }
  // A heart byte no digit follows is drawn, and WWIV cannot write it.
  const std::size_t heart = dialect_ == CodeDialect::kWwiv
                                ? event.text.find(static_cast<char>(kHeart))
                                : std::string_view::npos;
  if (heart != std::string_view::npos && !Counted()) {
    Place(CharacterLoss(event.line,
                        event.column + static_cast<std::int64_t>(heart), kHeart,
                        '?'));
  }
  if (event.kind != DisplayEventKind::kControl) return;
  if ((event.byte == kEscape ||
       (event.byte == kHeart && dialect_ == CodeDialect::kWwiv)) &&
      !Counted()) {
    Place(CharacterLoss(event.line, event.column, event.byte, '?'));
  }
}

void DialectWriter::ClearScreen(const DisplayEvent& event) {
  const std::string_view code = ClearScreenCode(dialect_);
  renderer_.OnEvent(event);  // the rows it leaves are written
  // Pauses on rows never reached come before the clear.
  for (const Mark& mark : marks_) piece_ += mark.code;
  marks_.clear();
  if (code.empty()) {
    Lose(event, "clear screen", kWrittenAsNothing);
    return;
  }
  const Attribute colours = NearestColours(dialect_, screen_.Colours());
  std::string codes;
  AppendColourCodes(dialect_, pen_, colours, codes);
  piece_ += codes;
  pen_ = colours;
  piece_ += code;
  clear_colours_ = colours;
  rows_since_clear_ = 0;
}

void DialectWriter::MarkHere(const DisplayEvent& event, std::string_view code,
                             std::string_view what) {
  if (code.empty()) {
    Lose(event, what, kWrittenAsNothing);
    return;
  }
  if (marks_.size() == kMaxMarks) {
    piece_ += code;
    return;
  }
  marks_.push_back(Mark{rows_written_ + screen_.CursorRow() - 1,
                        screen_.CursorColumn(), code});
}

void DialectWriter::Lose(const DisplayEvent& event, std::string_view what,
                         std::string_view written_as) {
  if (Counted()) return;
  Place(ConversionLoss{event.line, event.column, std::string(what),
                       std::string(written_as)});
}

bool DialectWriter::Counted() {
  if (placed_left_ != 0) return false;
  ++counted_;
  return true;
}

void DialectWriter::Place(const ConversionLoss& loss) {
  --placed_left_;
  if (loss_) loss_(loss);
}

Cell DialectWriter::BlankOfRow() const {
  Cell blank;
  if (rows_since_clear_ < kScreenRows) blank.colours = clear_colours_;
  return blank;
}

void DialectWriter::AppendBefore(const ScreenRow& row, int column,
                                 Attribute& pen, std::string& out) const {
  for (const Mark& mark : marks_) {
    if (mark.row == rows_written_ && mark.column == column) out += mark.code;
  }
  if (column > kScreenColumns) return;
  const Attribute colours =
      Unpack(nearest_[Pack(row[static_cast<std::size_t>(column - 1)].colours)]);
  AppendColourCodes(dialect_, pen, colours, out);
  pen = colours;
}

template <typename Out>
void DialectWriter::AppendCharacter(unsigned char c, Out& out) const {
  if (c == kEscape || (c == kHeart && dialect_ == CodeDialect::kWwiv)) {
    out += '?';
  } else if (c == CodeStartByte(dialect_) && c != 0 &&
             !LiteralStartCode(dialect_).empty()) {
    out += LiteralStartCode(dialect_);
  } else {
    out += static_cast<char>(c);
  }
}

// The codes of the marks past the row's last cell written, in order.
void DialectWriter::AppendMarksPast(int end, std::string& out) const {
  for (const Mark& mark : marks_) {
    if (mark.row == rows_written_ && mark.column > end) out += mark.code;
  }
}

// Whether the character at column, which starts a code of the dialect,
// would be read with what is written after it as a code.
bool DialectWriter::NeedsKeepingApart(const ScreenRow& row, int column, int end,
                                      bool full) const {
  std::string after(1, static_cast<char>(row[column - 1].character));
  Attribute pen = pen_;
  int next = column + 1;
  while (after.size() < kCodeReach) {
    if (next > end) {
      // A full row goes on with the next one, not known yet.
      if (full) return true;
      AppendMarksPast(end, after);
      after += "\r\n";
      break;
    }
    AppendBefore(row, next, pen, after);
    AppendCharacter(row[static_cast<std::size_t>(next - 1)].character, after);
    ++next;
  }
  return StartsCode(dialect_, after);
}

void DialectWriter::Row(const ScreenRow& row) {
  const Cell blank = BlankOfRow();
  int end = kScreenColumns;
  while (end > 0 && row[static_cast<std::size_t>(end - 1)] == blank) --end;
  const bool full = end == kScreenColumns;
  const unsigned char start = CodeStartByte(dialect_);
  row_.clear();
  // The colours of the cell before, whose codes are written: a cell in
  // the same colours needs none (the common case, kept fast).
  std::optional<Attribute> before;
  // Characters written as themselves, appended a run at a time.
  char run[kScreenColumns];
  std::size_t run_length = 0;
  const auto end_run = [&] {
    row_.append(run, run_length);
    run_length = 0;
  };
  for (int column = 1; column <= end; ++column) {
    const Cell& cell = row[static_cast<std::size_t>(column - 1)];
    if (!marks_.empty() || before != cell.colours) {
      end_run();
      AppendBefore(row, column, pen_, row_);
      before = cell.colours;
    }
    const unsigned char c = cell.character;
    if (!special_[c]) {
      run[run_length++] = static_cast<char>(c);
      continue;
    }
    end_run();
    AppendCharacter(c, row_);
    if (c == start && start != 0 && LiteralStartCode(dialect_).empty() &&
        NeedsKeepingApart(row, column, end, full)) {
      // A code of the colours in force, which changes nothing.
      AppendColourCodes(dialect_, std::nullopt, pen_, row_);
    }
  }
  end_run();
  AppendMarksPast(end, row_);
  std::erase_if(marks_,
                [&](const Mark& mark) { return mark.row <= rows_written_; });
  if (!full) row_ += "\r\n";
  piece_ += row_;
  ++rows_written_;
  ++rows_since_clear_;
  if (piece_.size() >= kPieceSize) Flush();
}

bool DialectWriter::DirectEvent(const DisplayEvent& event) {
  switch (event.kind) {
    case DisplayEventKind::kText:
      DirectText(event.text);
      return true;
    case DisplayEventKind::kColour:
      // What the renderer would make of it, without the cost of asking
      // each time: the lexer's colours are those of the screen.
      colours_ = Pack(event.colours);
      renderer_behind_ = true;
      return true;
    case DisplayEventKind::kColourPart:
      CatchUpRenderer();
      renderer_.OnEvent(event);  // a part of the colours changes
      colours_ = Pack(screen_.Colours());
      return true;
    case DisplayEventKind::kLineEnd:
      if (event.line_end == LineEndForm::kLoneCr) return false;
      Log(Step{Step::Kind::kLineEnd, {}, 0, 0});
      DirectLineEnd();
      return true;
    case DisplayEventKind::kClearScreen:
      DirectClear(event);
      return true;
    case DisplayEventKind::kPause:
      return DirectMark(event, PauseCode(dialect_), kPauseLost);
    case DisplayEventKind::kMoreOn:
      return DirectMark(event, MoreOnCode(dialect_), kMoreOnLost);
    case DisplayEventKind::kControl:
      if (event.byte == '\t') {
        DirectTab();
      } else if (event.byte != 0x07) {  // BEL shows nothing
        DirectText(
            std::string_view(reinterpret_cast<const char*>(&event.byte), 1));
      }
      return true;
    case DisplayEventKind::kCsi:
      return false;
    default:
      return true;  // nothing on the screen changes
  }
}

void DialectWriter::CatchUpRenderer() {
  if (!renderer_behind_) return;
  DisplayEvent event;
  event.kind = DisplayEventKind::kColour;
  event.colours = Unpack(colours_);
  renderer_.OnEvent(event);
  renderer_behind_ = false;
}

void DialectWriter::DirectText(std::string_view text) {
  const std::uint8_t colours = colours_;
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(kScreenColumns - column_ + 1);
    const std::size_t count = std::min(room, text.size());
    Log(Step{Step::Kind::kDraw, colours,
             static_cast<std::uint32_t>(drawn_.size()),
             static_cast<std::uint32_t>(count)});
    drawn_.append(text.data(), count);
    DirectCells(text.data(), count, colours);
    text.remove_prefix(count);
    // After the last column the line wraps.
    if (column_ > kScreenColumns) DirectLineEnd();
  }
}

// As Row writes cells: the colour codes where the colours change, then the
// characters, runs of plain ones at once.
void DialectWriter::DirectCells(const char* characters, std::size_t count,
                                std::uint8_t colours) {
  if (before_ != colours) {
    const std::uint8_t nearest = nearest_[colours];
    AppendCodes(direct_pen_, nearest);
    direct_pen_ = nearest;
    before_ = colours;
  }
  const bool blank = colours == blank_colours_;
  const unsigned char start = CodeStartByte(dialect_);
  const auto drawn_to = [&](std::size_t i) {
    last_drawn_column_ = column_ + static_cast<int>(i);
    drawn_end_ = piece_.size();
    drawn_pen_ = direct_pen_;
  };
  std::size_t i = 0;
  while (i < count) {
    std::size_t end = i;
    while (end < count &&
           !special_[static_cast<unsigned char>(characters[end])]) {
      ++end;
    }
    if (end > i) {
      piece_.append(characters + i, end - i);
      std::size_t last = end;  // one past the last cell not blank
      while (blank && last > i && characters[last - 1] == ' ') --last;
      if (last > i) {
        drawn_to(last - 1);
        drawn_end_ -= end - last;
      }
      i = end;
      continue;
    }
    const auto c = static_cast<unsigned char>(characters[i]);
    const std::size_t at = piece_.size();
    AppendCharacter(c, piece_);
    if (c == start && start != 0 && LiteralStartCode(dialect_).empty()) {
      keep_apart_.push_back(KeepApart{at, c, direct_pen_});
    }
    drawn_to(i);
    ++i;
  }
  column_ += static_cast<int>(count);
}

void DialectWriter::DirectTab() {
  const int next = std::min(kScreenColumns, ColumnAfterTab(column_));
  if (next == column_) return;
  Log(Step{Step::Kind::kTab, {}, 0, 0});
  // The cells passed over are the row's own.
  DirectCells(kBlanks.data(), static_cast<std::size_t>(next - column_),
              background_colours_);
}

void DialectWriter::DirectLineEnd() {
  EndDirectRow();
  NextDirectRow();
}

bool DialectWriter::DirectMark(const DisplayEvent& event, std::string_view code,
                               std::string_view what) {
  if (code.empty()) {
    Lose(event, what, kWrittenAsNothing);
    return true;
  }
  if (marks_.size() == kMaxMarks) return false;
  marks_.push_back(Mark{rows_written_ + cursor_row_ - 1, column_, code});
  row_marks_.push_back(RowMark{piece_.size(), code});
  piece_ += code;
  return true;
}

void DialectWriter::DirectClear(const DisplayEvent& event) {
  WriteHeldRows();
  cleared_in_ = Unpack(colours_);
  cleared_at_row_ = rows_written_;
  const std::string_view code = ClearScreenCode(dialect_);
  if (code.empty()) {
    Lose(event, "clear screen", kWrittenAsNothing);
  } else {
    const Attribute colours = NearestColours(dialect_, cleared_in_);
    AppendCodes(direct_pen_, Pack(colours));
    direct_pen_ = Pack(colours);
    piece_ += code;
    clear_colours_ = colours;
    rows_since_clear_ = 0;
  }
  committed_ = piece_.size();
  cursor_row_ = 1;
  column_ = 1;
  steps_.clear();
  drawn_.clear();
  log_rows_.assign(1, 0);
  Log(Step{Step::Kind::kClear, colours_, 0, 0});
  StartDirectRow();
}

void DialectWriter::StartDirectRow() {
  Held(cursor_row_) = HeldRow{piece_.size(), direct_pen_};
  // As BlankOfRow will be when the row is written, after those above it.
  blank_colours_ = Pack(Attribute{});
  if (rows_since_clear_ + cursor_row_ - 1 < kScreenRows) {
    blank_colours_ = Pack(clear_colours_);
  }
  // The rows a clear blanked keep its colours; rows scrolled in are blank.
  background_colours_ = Pack(Attribute{});
  if (rows_written_ + cursor_row_ - 1 - cleared_at_row_ < kScreenRows) {
    background_colours_ = Pack(cleared_in_);
  }
  before_ = -1;
  last_drawn_column_ = 0;
  drawn_end_ = piece_.size();
  drawn_pen_ = direct_pen_;
}

void DialectWriter::EndDirectRow() {
  // The cells after the cursor are the row's own too.
  if (column_ <= kScreenColumns && background_colours_ != blank_colours_) {
    DirectCells(kBlanks.data(),
                static_cast<std::size_t>(kScreenColumns - column_ + 1),
                background_colours_);
  }
  const bool full = last_drawn_column_ == kScreenColumns;
  // The blank cells at the end go, with their codes; the pauses there stay.
  piece_.CutTo(drawn_end_);
  direct_pen_ = drawn_pen_;
  for (const RowMark& mark : row_marks_) {
    if (mark.at >= drawn_end_) piece_ += mark.code;
  }
  if (!full) piece_ += "\r\n";
  if (!keep_apart_.empty()) KeepApartOnRow(full);
  keep_apart_.clear();
  row_marks_.clear();
}

// As NeedsKeepingApart decides, from the row as written: each code start
// byte with what follows it, before the codes kept apart after it.
void DialectWriter::KeepApartOnRow(bool full) {
  std::size_t drawn_end = drawn_end_;
  std::size_t shift = 0;
  for (const KeepApart& keep : keep_apart_) {
    const std::size_t at = keep.at + shift;
    std::string after(1, static_cast<char>(keep.character));
    bool apart = full;
    if (drawn_end - at >= kCodeReach) {
      after.append(piece_.view().substr(at + 1, kCodeReach - 1));
      apart = StartsCode(dialect_, after);
    } else if (!full) {
      after.append(piece_.view().substr(at + 1));
      apart = StartsCode(dialect_, after);
    }
    if (!apart) continue;
    std::string code;
    AppendColourCodes(dialect_, std::nullopt, Unpack(keep.pen), code);
    piece_.insert(at + 1, code);
    shift += code.size();
    drawn_end += code.size();
  }
}

void DialectWriter::NextDirectRow() {
  if (cursor_row_ == kScreenRows) {
    WriteTopRow();
  } else {
    ++cursor_row_;
  }
  column_ = 1;
  StartDirectRow();
  log_rows_.push_back(steps_.size());
  if (log_rows_.size() >= kMaxLogRows) TrimLog();
}

// The top row scrolls off the screen: it is written for good.
void DialectWriter::WriteTopRow() {
  committed_ = Held(2).start;
  held_top_ = (held_top_ + 1) % kScreenRows;
  std::erase_if(marks_,
                [&](const Mark& mark) { return mark.row <= rows_written_; });
  ++rows_written_;
  ++rows_since_clear_;
}

void DialectWriter::WriteHeldRows() {
  // The row the cursor is on counts once something is on it.
  const bool reached = column_ > 1;
  if (reached) EndDirectRow();
  const int rows = cursor_row_ - (reached ? 0 : 1);
  rows_written_ += rows;
  rows_since_clear_ += rows;
  committed_ = piece_.size();
  marks_.clear();
}

inline void DialectWriter::Log(Step step) { steps_.push_back(step); }

// False: the codes are too long to keep, and are appended now.
bool DialectWriter::CacheCodes(std::uint32_t key, CachedCodes& cached) {
  std::string codes;
  AppendColourCodes(dialect_, Unpack(static_cast<std::uint8_t>(key >> 8)),
                    Unpack(static_cast<std::uint8_t>(key)), codes);
  if (codes.size() > cached.codes.size()) {
    piece_ += codes;
    return false;
  }
  cached.key = key;
  cached.size = static_cast<std::uint8_t>(codes.size());
  codes.copy(cached.codes.data(), codes.size());
  return true;
}

// The log starts again at the top row, which scrolled in blank.
void DialectWriter::TrimLog() {
  const std::size_t rows = static_cast<std::size_t>(cursor_row_);
  const std::size_t top = log_rows_[log_rows_.size() - rows];
  steps_.erase(steps_.begin(),
               steps_.begin() + static_cast<std::ptrdiff_t>(top));
  // The characters drawn since are the end of drawn_, in order.
  std::uint32_t from = static_cast<std::uint32_t>(drawn_.size());
  for (const Step& step : steps_) {
    if (step.kind == Step::Kind::kDraw) {
      from = step.offset;
      break;
    }
  }
  drawn_.EraseFront(from);
  for (Step& step : steps_) {
    if (step.kind == Step::Kind::kDraw) step.offset -= from;
  }
  log_rows_.erase(log_rows_.begin(),
                  log_rows_.end() - static_cast<std::ptrdiff_t>(rows));
  for (std::size_t& start : log_rows_) start -= top;
}

void DialectWriter::UseScreen() {
  // The rows on the screen are written from it from now on.
  piece_.CutTo(committed_);
  pen_ = Unpack(Held(1).pen);
  keep_apart_.clear();
  row_marks_.clear();
  const Attribute colours = Unpack(colours_);
  replaying_ = true;
  DisplayEvent event;
  const auto use = [&](Attribute in) {
    event.kind = DisplayEventKind::kColour;
    event.colours = in;
    renderer_.OnEvent(event);
  };
  use(Attribute{});
  for (const Step& step : steps_) {
    switch (step.kind) {
      case Step::Kind::kDraw:
        use(Unpack(step.colours));
        event.kind = DisplayEventKind::kText;
        event.text = drawn_.view().substr(step.offset, step.length);
        break;
      case Step::Kind::kTab:
        event.kind = DisplayEventKind::kControl;
        event.byte = '\t';
        break;
      case Step::Kind::kLineEnd:
        event.kind = DisplayEventKind::kLineEnd;
        event.line_end = LineEndForm::kCrLf;
        break;
      case Step::Kind::kClear:
        use(Unpack(step.colours));
        event.kind = DisplayEventKind::kClearScreen;
        break;
    }
    renderer_.OnEvent(event);
  }
  use(colours);
  replaying_ = false;
  direct_ = false;
  steps_ = {};
  drawn_ = {};
  log_rows_ = {};
}

void DialectWriter::Flush() {
  const std::size_t size = direct_ ? committed_ : piece_.size();
  if (size == 0) return;
  write_(piece_.view().substr(0, size));
  piece_.EraseFront(size);
  if (!direct_) return;
  // What is held moves to the front.
  for (int row = 1; row <= cursor_row_; ++row) Held(row).start -= size;
  drawn_end_ -= size;
  for (KeepApart& keep : keep_apart_) keep.at -= size;
  for (RowMark& mark : row_marks_) mark.at -= size;
  committed_ = 0;
}

void DialectWriter::Finish() {
  if (direct_) {
    WriteHeldRows();
  } else {
    renderer_.Finish();
    for (const Mark& mark : marks_) piece_ += mark.code;
    marks_.clear();
  }
  Flush();
}

}  // namespace quillpod
