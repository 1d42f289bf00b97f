#include "view/display_checker.h"

#include <algorithm>
#include <cstring>

#include "display/display_codes.h"
#include "display/plain_text_run.h"
#include "text/upper_case.h"

namespace quillpod {
namespace {

// The longest named code: the text kept between text events.
constexpr std::size_t kLongestNamedCode = [] {
  std::size_t longest = 0;
  for (const NamedCodeText& named : kNamedCodes) {
    longest = std::max(longest, named.text.size());
  }
  return longest;
}();

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return UpperCase(x) == UpperCase(y);
  });
}

bool HoldsAt(std::string_view text) {
  return std::memchr(text.data(), '@', text.size()) != nullptr;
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

CheckedDisplay DisplayNamed(std::string_view host_name) {
  const std::size_t slash = host_name.rfind('/');
  const std::string_view base =
      slash == std::string_view::npos ? host_name : host_name.substr(slash + 1);
  return SameIgnoringCase(base, "BBSNEWS.BBS") ? CheckedDisplay::kNewsletter
                                               : CheckedDisplay::kAnyDisplay;
}

void DisplayChecker::LookForCodesInText(const DisplayEvent& event) {
  const std::string_view text = event.text;
  if (HoldsAt(text_tail_) || HoldsAt(text)) {
    const std::string joined = text_tail_ + std::string(text);
    const std::int64_t first_column =
        event.column - static_cast<std::int64_t>(text_tail_.size());
    for (std::size_t at = joined.find('@'); at != std::string::npos;
         at = joined.find('@', at + 1)) {
      for (const NamedCodeText& named : kNamedCodes) {
        const std::string_view code = named.text;
        const std::string_view word = std::string_view(joined).substr(at);
        // Each word once: when it ends in this event's text.
        if (word.size() < code.size() ||
            at + code.size() <= text_tail_.size() ||
            !SameIgnoringCase(word.substr(0, code.size()), code)) {
          continue;
        }
        Report(event.line, first_column + static_cast<std::int64_t>(at),
               "\"" + std::string(word.substr(0, code.size())) +
                   "\" is shown as text: the board's code is \"" +
                   std::string(code) + "\"");
        break;
      }
    }
  }
  KeepTail(text);
}

void DisplayChecker::KeepTail(std::string_view text) {
  const std::size_t keep = kLongestNamedCode - 1;
  if (text.size() >= keep) {
    text_tail_.assign(text.substr(text.size() - keep));
  } else {
    text_tail_ += text;
    if (text_tail_.size() > keep) text_tail_.erase(0, text_tail_.size() - keep);
  }
}

std::size_t DisplayChecker::TakeGroundText(const GroundText& ground) {
  const std::string_view bytes = ground.bytes;
  const bool colour_codes = ground.dialect == CodeDialect::kPelgar;
  // Where the text after the last code taken starts: the line's tail
  // after the take is the end of it (the tail before, when no code).
  std::size_t text_start = 0;
  bool after_code = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == ground.code_start) {
      // Lower-case digits are a finding: their event reports it.
      const auto upper_hex = [&](std::size_t at) {
        const char c = bytes[at];
        return IsHexDigit(c) && !(c >= 'a' && c <= 'f');
      };
      if (!colour_codes || bytes.size() - i < kColourCodeSize ||
          bytes[i + 1] != 'X' || !upper_hex(i + 2) || !upper_hex(i + 3)) {
        break;
      }
      i += kColourCodeSize;
      text_start = i;
      after_code = true;
      continue;
    }
    if (byte < 0x20) break;
    const std::size_t end = PlainTextEnd(bytes, i + 1, ground.code_start);
    const auto cells = static_cast<std::int64_t>(end - i);
    if ((!reported_wide_ && screen_column_ + cells - 1 > columns_) ||
        std::memchr(bytes.data() + i, '@', end - i) != nullptr) {
      break;
    }
    screen_column_ += cells;
    i = end;
  }
  if (after_code) text_tail_.clear();
  KeepTail(bytes.substr(text_start, i - text_start));
  return i;
}

void DisplayChecker::Report(std::int64_t line, std::int64_t column,
                            std::string message) {
  report_(DisplayFinding{line, column, std::move(message)});
}

// Cells drawn from the event's first byte on: the first past the last column is
// where the line wraps on the caller's screen.
void DisplayChecker::Advance(const DisplayEvent& event, std::int64_t columns) {
  if (!reported_wide_ && screen_column_ + columns - 1 > columns_) {
    reported_wide_ = true;
    const std::string wide = "line is wider than " + std::to_string(columns_) +
                             " columns: it wraps on the caller's screen";
    Report(
        event.line,
        event.column + std::max<std::int64_t>(0, columns_ + 1 - screen_column_),
        display_ == CheckedDisplay::kNewsletter
            ? wide + " (WRAP=79 in QUILLPOD.CFG wraps the text's long lines)"
            : wide);
  }
  screen_column_ += columns;
}

void DisplayChecker::OnEvent(const DisplayEvent& event) {
  if (event.kind == DisplayEventKind::kText) {
    LookForCodesInText(event);
  } else {
    text_tail_.clear();
  }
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
                WithUpperHexDigits(event.text) + "\"");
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
    case DisplayEventKind::kColourPart:
      if (event.text.size() == 3 && event.text[0] == '|' &&
          event.part.blink == 1) {
        Report(event.line, event.column,
               "\"" + std::string(event.text) +
                   "\" is read three ways: a blinking background here and on "
                   "some boards, a bright background on others, a foreground "
                   "colour on others");
      }
      return;
    case DisplayEventKind::kDroppedCode:
      Report(event.line, event.column,
             "Ctrl-A code \"^A" + std::string(event.text.substr(1)) +
                 "\" is not converted: it is dropped");
      return;
    case DisplayEventKind::kPause:
    case DisplayEventKind::kMoreOn:
    case DisplayEventKind::kEndOfDisplay:
      return;
    case DisplayEventKind::kLineEnd:
      LineEnd(event);
      return;
    case DisplayEventKind::kControl:
      Control(event);
      return;
    case DisplayEventKind::kCsi:
      Csi(event);
      return;
    case DisplayEventKind::kOtherSequence:
      OtherSequence(event);
      return;
  }
}

void DisplayChecker::LineEnd(const DisplayEvent& event) {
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
}

// A control byte: those a caller's terminal acts on are findings; the
// others take a cell, as their pictures do.
void DisplayChecker::Control(const DisplayEvent& event) {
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
      screen_column_ =
          std::min<std::int64_t>(columns_, ColumnAfterTab(screen_column_));
      return;
    default:
      Advance(event, 1);
      return;
  }
}

// The cursor moves of an ANSI sequence, for where the line's next cell is.
void DisplayChecker::Csi(const DisplayEvent& event) {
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
          columns_, screen_column_ + std::max(1, event.csi->Parameter(0, 1)));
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
}

void DisplayChecker::OtherSequence(const DisplayEvent& event) {
  if (event.sequence_end == SequenceEnd::kCut) {
    Report(event.line, event.column,
           "ESC (^[) sequence cut short by a byte that cannot stand in it");
  } else if (event.sequence_end == SequenceEnd::kUnterminated) {
    Report(event.line, event.column,
           "ESC (^[) sequence not ended before the end of the display");
  }
}

void DisplayChecker::AfterDisplay(const DisplayExtent& extent,
                                  const std::optional<SauceRecord>& sauce,
                                  std::int64_t line, std::int64_t column) {
  if (extent.bytes_after_display > 0) {
    Report(line, column,
           std::to_string(extent.bytes_after_display) +
               " bytes after ^Z that are no SAUCE record: callers never see "
               "them");
  }
  if (!sauce) return;
  if (!extent.ended_by_eof_byte) {
    Report(line, column, "no ^Z before the SAUCE record");
  }
  for (const std::string& problem : sauce->problems) {
    Report(line, column, problem);
  }
  if (sauce->file_size != 0 && sauce->file_size != extent.display_bytes) {
    Report(line, column,
           "SAUCE file size " + std::to_string(sauce->file_size) +
               " is not the display's " + std::to_string(extent.display_bytes) +
               " bytes");
  }
}

std::string FindingLine(std::string_view name, const DisplayFinding& finding) {
  return std::string(name) + ":" + std::to_string(finding.line) + ":" +
         std::to_string(finding.column) + ": " + finding.message + "\n";
}

}  // namespace quillpod
