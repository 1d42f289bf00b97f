#include "view/display_checker.h"

#include <algorithm>

namespace quillpod {
namespace {

constexpr int kTabStop = 8;

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// ESC[38;5;Nm, ESC[48;2;R;G;Bm and their kind, or an art editor's
// ESC[0;R;G;Bt and ESC[1;R;G;Bt.
bool BeyondSixteenColours(const CsiSequence& csi) {
  if (csi.final_byte == 't') {
    const int which = csi.Parameter(0, -1);
    return csi.count == 4 && (which == 0 || which == 1);
  }
  if (csi.final_byte != 'm') return false;
  for (int i = 0; i < csi.count; ++i) {
    const int value = csi.Parameter(i, 0);
    const int form = csi.Parameter(i + 1, -1);
    if ((value == 38 || value == 48) && (form == 2 || form == 5)) return true;
  }
  return false;
}

}  // namespace

void DisplayChecker::Report(std::int64_t line, std::int64_t column,
                            std::string message) {
  report_(DisplayFinding{line, column, std::move(message)});
}

// Cells drawn from the event's first byte on: the first past the last column is
// where the line wraps on the caller's screen.
void DisplayChecker::Advance(const DisplayEvent& event, std::int64_t columns) {
  if (!reported_wide_ && screen_column_ + columns - 1 > columns_) {
    reported_wide_ = true;
    Report(
        event.line,
        event.column + std::max<std::int64_t>(0, columns_ + 1 - screen_column_),
        "line is wider than " + std::to_string(columns_) +
            " columns: it wraps on the caller's screen");
  }
  screen_column_ += columns;
}

void DisplayChecker::OnEvent(const DisplayEvent& event) {
  switch (event.kind) {
    case DisplayEventKind::kText:
      Advance(event, static_cast<std::int64_t>(event.text.size()));
      return;
    case DisplayEventKind::kColour:
      if (event.digits == DigitCase::kLower) {
        Report(
            event.line, event.column,
            "\"" + std::string(event.text) +
                "\" has lower-case hexadecimal digits: the board expects \"" +
                Upper(event.text) + "\"");
      }
      return;
    case DisplayEventKind::kBadColourCode:
      Report(event.line, event.column,
             "\"@X\" is not followed by two hexadecimal digits");
      return;
    case DisplayEventKind::kUnknownCode:
      Report(event.line, event.column,
             "unknown display code \"" + std::string(event.text) + "\"");
      return;
    case DisplayEventKind::kClearScreen:
      screen_column_ = 1;
      reported_wide_ = false;
      return;
    case DisplayEventKind::kPause:
    case DisplayEventKind::kMoreOn:
    case DisplayEventKind::kEndOfDisplay:
      return;
    case DisplayEventKind::kLineEnd:
      if (event.line_end == LineEndForm::kLoneCr) {
        Report(event.line, event.column,
               "lone CR line end: the caller's cursor goes back to the start "
               "of the same line (CR LF expected)");
      } else if (event.line_end == LineEndForm::kLoneLf) {
        Report(event.line, event.column,
               "lone LF line end: the viewer starts a new line, as most art "
               "readers do, but a strict terminal moves the cursor down "
               "without going back to the start of the line (CR LF "
               "expected)");
      }
      screen_column_ = 1;
      reported_wide_ = false;
      return;
    case DisplayEventKind::kControl:
      switch (event.byte) {
        case 0x07:
          Report(event.line, event.column, "BEL (^G) rings the caller's bell");
          return;
        case 0x08:
          Report(event.line, event.column,
                 "BS (^H) moves the caller's cursor back");
          Advance(event, 1);
          return;
        case 0x1B:
          Report(event.line, event.column,
                 "ESC (^[) that starts no recognised sequence");
          Advance(event, 1);
          return;
        case '\t':
          screen_column_ = std::min<std::int64_t>(
              columns_,
              (screen_column_ - 1) / kTabStop * kTabStop + kTabStop + 1);
          return;
        default:
          Advance(event, 1);
          return;
      }
    case DisplayEventKind::kCsi:
      if (!event.csi->private_marker && !event.csi->intermediate &&
          BeyondSixteenColours(*event.csi)) {
        Report(event.line, event.column,
               "256-colour or 24-bit colour sequence is not 16-colour: a "
               "caller's DOS terminal ignores it (the viewer shows the "
               "nearest of the 16 colours)");
      }
      switch (event.csi->final_byte) {
        case 'C':
          screen_column_ = std::min<std::int64_t>(
              columns_,
              screen_column_ + std::max(1, event.csi->Parameter(0, 1)));
          return;
        case 'D':
          screen_column_ = std::max<std::int64_t>(
              1, screen_column_ - std::max(1, event.csi->Parameter(0, 1)));
          return;
        case 'H':
        case 'f':
          screen_column_ =
              std::clamp<std::int64_t>(event.csi->Parameter(1, 1), 1, columns_);
          return;
        default:
          return;
      }
    case DisplayEventKind::kOtherSequence:
      if (event.sequence_end == SequenceEnd::kCut) {
        Report(event.line, event.column,
               "ESC (^[) sequence cut short by a byte that cannot stand in it");
      } else if (event.sequence_end == SequenceEnd::kUnterminated) {
        Report(event.line, event.column,
               "ESC (^[) sequence not ended before the end of the display");
      }
      return;
  }
}

void DisplayChecker::AfterDisplay(const StreamResult& stream,
                                  const std::optional<SauceRecord>& sauce,
                                  std::int64_t line, std::int64_t column) {
  if (stream.bytes_after_display > 0) {
    Report(line, column,
           std::to_string(stream.bytes_after_display) +
               " bytes after ^Z that are no SAUCE record: callers never see "
               "them");
  }
  if (!sauce) return;
  if (!stream.ended_by_eof_byte) {
    Report(line, column, "no ^Z before the SAUCE record");
  }
  for (const std::string& problem : sauce->problems) {
    Report(line, column, problem);
  }
  if (sauce->file_size != 0 && sauce->file_size != stream.display_bytes) {
    Report(line, column,
           "SAUCE file size " + std::to_string(sauce->file_size) +
               " is not the display's " + std::to_string(stream.display_bytes) +
               " bytes");
  }
}

std::string FindingLine(std::string_view name, const DisplayFinding& finding) {
  return std::string(name) + ":" + std::to_string(finding.line) + ":" +
         std::to_string(finding.column) + ": " + finding.message + "\n";
}

}  // namespace quillpod
