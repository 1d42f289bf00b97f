#include "display/dialect_writer.h"

#include <algorithm>
#include <utility>

#include "display/dialect_codes.h"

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

std::string DescribeColours(Attribute colours) {
  std::string text = "colours ";
  AppendAttributeDigits(colours, text);
  return text;
}

DialectWriter::DialectWriter(CodeDialect dialect,
                             std::function<void(std::string_view)> write,
                             LossSink loss)
    : dialect_(dialect),
      write_(std::move(write)),
      loss_(std::move(loss)),
      hooks_{[this](const ScreenRow& row) { Row(row); }, {}, {}, {}},
      renderer_(screen_, hooks_) {
  for (int c = 0; c < 256; ++c) {
    special_[static_cast<std::size_t>(c)] =
        c == kEscape || (c == kHeart && dialect_ == CodeDialect::kWwiv) ||
        (c != 0 && c == CodeStartByte(dialect_));
  }
}

void DialectWriter::OnEvent(const DisplayEvent& event) {
  ReportLosses(event);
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
  const bool draws =
      (event.kind == DisplayEventKind::kText && !event.text.empty()) ||
      (event.kind == DisplayEventKind::kControl && event.byte != '\t' &&
       event.byte != 0x07) ||
      Erases(event);
  if (!draws) return;
  const Attribute colours = screen_.Colours();
  const Attribute nearest = NearestColours(dialect_, colours);
  if (nearest != colours && lost_colours_ != colours) {
    lost_colours_ = colours;
    Lose(event, DescribeColours(colours), DescribeColours(nearest));
  }
  // A heart byte no digit follows is drawn, and WWIV cannot write it.
  const std::size_t heart = dialect_ == CodeDialect::kWwiv
                                ? event.text.find(static_cast<char>(kHeart))
                                : std::string_view::npos;
  if (heart != std::string_view::npos) {
    LoseCharacter(loss_, event, event.column + static_cast<std::int64_t>(heart),
                  kHeart, '?');
  }
  if (event.kind != DisplayEventKind::kControl) return;
  if (event.byte == kEscape ||
      (event.byte == kHeart && dialect_ == CodeDialect::kWwiv)) {
    LoseCharacter(loss_, event, event.column, event.byte, '?');
  }
}

void DialectWriter::ClearScreen(const DisplayEvent& event) {
  const std::string_view code = ClearScreenCode(dialect_);
  renderer_.OnEvent(event);  // the rows it leaves are written
  // Pauses on rows never reached come before the clear.
  for (const Mark& mark : marks_) piece_ += mark.code;
  marks_.clear();
  if (code.empty()) {
    Lose(event, "clear screen", std::string(kWrittenAsNothing));
    return;
  }
  const Attribute colours = NearestColours(dialect_, screen_.Colours());
  AppendColourCodes(dialect_, pen_, colours, piece_);
  pen_ = colours;
  piece_ += code;
  clear_colours_ = colours;
  rows_since_clear_ = 0;
}

void DialectWriter::MarkHere(const DisplayEvent& event, std::string_view code,
                             std::string_view what) {
  if (code.empty()) {
    Lose(event, std::string(what), std::string(kWrittenAsNothing));
    return;
  }
  if (marks_.size() == kMaxMarks) {
    piece_ += code;
    return;
  }
  marks_.push_back(Mark{rows_written_ + screen_.CursorRow() - 1,
                        screen_.CursorColumn(), code});
}

void DialectWriter::Lose(const DisplayEvent& event, std::string what,
                         std::string written_as) {
  if (loss_) {
    loss_(ConversionLoss{event.line, event.column, std::move(what),
                         std::move(written_as)});
  }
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
  const Attribute colours = NearestColours(
      dialect_, row[static_cast<std::size_t>(column - 1)].colours);
  AppendColourCodes(dialect_, pen, colours, out);
  pen = colours;
}

void DialectWriter::AppendCharacter(unsigned char c, std::string& out) const {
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
  DisplayLexer lexer(dialect_);
  FirstEvent first;
  lexer.Feed(after, first);
  if (!lexer.Ended()) lexer.Finish(first);
  return first.kind != DisplayEventKind::kText;
}

void DialectWriter::Row(const ScreenRow& row) {
  const Cell blank = BlankOfRow();
  int end = kScreenColumns;
  while (end > 0 && row[static_cast<std::size_t>(end - 1)] == blank) --end;
  const bool full = end == kScreenColumns;
  const unsigned char start = CodeStartByte(dialect_);
  // The colours of the cell before, whose codes are written: a cell in
  // the same colours needs none (the common case, kept fast).
  std::optional<Attribute> before;
  // Characters written as themselves, appended a run at a time.
  char run[kScreenColumns];
  std::size_t run_length = 0;
  const auto end_run = [&] {
    piece_.append(run, run_length);
    run_length = 0;
  };
  for (int column = 1; column <= end; ++column) {
    const Cell& cell = row[static_cast<std::size_t>(column - 1)];
    if (!marks_.empty() || before != cell.colours) {
      end_run();
      AppendBefore(row, column, pen_, piece_);
      before = cell.colours;
    }
    const unsigned char c = cell.character;
    if (!special_[c]) {
      run[run_length++] = static_cast<char>(c);
      continue;
    }
    end_run();
    AppendCharacter(c, piece_);
    if (c == start && start != 0 && LiteralStartCode(dialect_).empty() &&
        NeedsKeepingApart(row, column, end, full)) {
      // A code of the colours in force, which changes nothing.
      AppendColourCodes(dialect_, std::nullopt, pen_, piece_);
    }
  }
  end_run();
  AppendMarksPast(end, piece_);
  std::erase_if(marks_,
                [&](const Mark& mark) { return mark.row <= rows_written_; });
  if (!full) piece_ += "\r\n";
  ++rows_written_;
  ++rows_since_clear_;
  if (piece_.size() >= kPieceSize) Flush();
}

void DialectWriter::Flush() {
  if (piece_.empty()) return;
  write_(piece_);
  piece_.clear();
}

void DialectWriter::Finish() {
  renderer_.Finish();
  for (const Mark& mark : marks_) piece_ += mark.code;
  marks_.clear();
  Flush();
}

}  // namespace quillpod
