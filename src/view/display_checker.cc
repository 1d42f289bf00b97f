#include "view/display_checker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

// The digits of a colour code the board takes as it stands.
constexpr std::array<bool, 256> kUpperHexDigits = [] {
  std::array<bool, 256> upper{};
  for (int c = 0; c < 256; ++c) {
    upper[static_cast<std::size_t>(c)] =
        IsHexDigit(static_cast<char>(c)) && !(c >= 'a' && c <= 'f');
  }
  return upper;
}();

// A whole "@Xbf" code with upper-case digits at bytes[at], an "@":
// lower-case digits are a finding, which its event reports.
bool UpperCaseColourCodeAt(std::string_view bytes, std::size_t at) {
  return bytes.size() - at >= kColourCodeSize && bytes[at + 1] == 'X' &&
         kUpperHexDigits[static_cast<unsigned char>(bytes[at + 2])] &&
         kUpperHexDigits[static_cast<unsigned char>(bytes[at + 3])];
}

// A CR LF line end at bytes[at], whole in the bytes: it holds no finding
// (a lone CR does; a CR at the end is left to the lexer, whose next block
// says which it is).
bool CrLfAt(std::string_view bytes, std::size_t at) {
  return bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
}

// The next eight bytes from bytes[at]; past the end, text.
inline std::uint64_t WordAt(std::string_view bytes, std::size_t at) {
  if (at < bytes.size() && bytes.size() - at >= 8) {
    return LowFirstWord(reinterpret_cast<const unsigned char*>(bytes.data()) +
                        at);
  }
  unsigned char word[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  if (at < bytes.size()) {
    std::memcpy(word, bytes.data() + at, bytes.size() - at);
  }
  return LowFirstWord(word);
}

// Each byte of a word looked at alone: no borrow runs from one byte to
// the next (as in ControlsOf), so every byte found is one.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kLow7 = kOnes * 0x7F;

// The high bit of each byte that is 0, and of no other.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return ~(((word & kLow7) + kLow7) | word) & kHighBits;
}
constexpr std::uint64_t BytesOf(std::uint64_t word, unsigned char byte) {
  return ZeroBytes(word ^ (kOnes * byte));
}
constexpr std::uint64_t ControlBytes(std::uint64_t word) {
  return ZeroBytes(word & (kOnes * 0xE0));
}

// The high bits of a word's bytes as the low eight bits, the first byte's
// lowest.
constexpr unsigned ByteBits(std::uint64_t high_bits) {
  return static_cast<unsigned>(((high_bits >> 7) * 0x0102040810204080) >> 56);
}

// Where a run of text ends: the "@" and control bytes of the sixteen from
// bytes[at], one bit each.  Sixteen, not eight: the loop over them ends
// half as often, and the end of a loop over a word's few codes is what
// the processor mispredicts.
inline unsigned RunEnds(std::string_view bytes, std::size_t at) {
  const auto ends = [](std::uint64_t word) {
    return ByteBits(BytesOf(word, '@') | ControlBytes(word));
  };
  return ends(WordAt(bytes, at)) | ends(WordAt(bytes, at + 8)) << 8;
}

// The column after a line's text from column, bytes long with codes whole
// colour codes in it (which take no cell).
constexpr std::int64_t LineColumn(std::int64_t column, std::size_t bytes,
                                  std::int64_t codes) {
  return column + static_cast<std::int64_t>(bytes) -
         codes * static_cast<std::int64_t>(kColourCodeSize);
}

// Past the end of any line.
constexpr std::int64_t kNoLastColumn = INT64_MAX;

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

// Run by run: each ends at the next byte that is not text (PlainTextEnd).
// Inline: in the dialects whose codes come as events, a take is a run or
// two, and the call cost about as much as the take.
[[gnu::always_inline]] inline DisplayChecker::Taken DisplayChecker::TakeRuns(
    const GroundText& ground, bool line_ends) {
  const std::string_view bytes = ground.bytes;
  const bool colour_codes = ground.dialect == CodeDialect::kPelgar;
  Taken taken;
  std::int64_t column = screen_column_;
  // The column after the last cell of a line that still fits; a line
  // already found too wide is not found again.
  std::int64_t last = reported_wide_ ? kNoLastColumn : columns_ + 1;
  std::size_t at = 0;
  for (;;) {
    // Text up to the next byte that is not, and no "@" in it.
    const std::size_t end =
        colour_codes ? PlainTextEnd(bytes, at, '@')
                     : PlainTextEnd(bytes, at, ground.code_start, '@');
    column += static_cast<std::int64_t>(end - at);
    if (column > last) {
      column -= static_cast<std::int64_t>(end - at);
      break;
    }
    at = end;
    if (at == bytes.size()) break;
    if (bytes[at] == '@') {
      if (!colour_codes || !UpperCaseColourCodeAt(bytes, at)) break;
      at += kColourCodeSize;
      taken.text_start = at;
      continue;
    }
    if (!line_ends || !CrLfAt(bytes, at)) break;
    at += 2;
    taken.text_start = taken.line_start = at;
    ++taken.lines;
    column = 1;
    last = columns_ + 1;
  }
  taken.bytes = at;
  screen_column_ = column;
  if (taken.lines > 0) reported_wide_ = false;
  return taken;
}

// Pelgar's take, sixteen bytes at a time: their "@" and control bytes are
// found at once (no code's other bytes is either), and a line's width is
// measured at its end, by its bytes less its codes'.  A line that is too
// wide is taken again run by run, to stop where its events report it.
DisplayChecker::Taken DisplayChecker::TakeCodedLines(const GroundText& ground,
                                                     bool line_ends) {
  const std::string_view bytes = ground.bytes;
  // Kept in registers, not in the result, while the loop runs.
  std::size_t text_start = 0;
  std::size_t line_from = 0;  // the text's start since the last line end
  std::int64_t lines = 0;
  std::int64_t line_column = screen_column_;  // its column
  std::int64_t codes = 0;                     // whole codes since
  std::int64_t last = reported_wide_ ? kNoLastColumn : columns_ + 1;
  std::size_t stop = bytes.size();
  for (std::size_t at = 0; at < bytes.size() && stop == bytes.size();
       at = std::max(at + 16, text_start)) {
    for (unsigned found = RunEnds(bytes, at); found != 0; found &= found - 1) {
      const std::size_t here = at + std::countr_zero(found);
      if (bytes[here] == '@' && UpperCaseColourCodeAt(bytes, here)) {
        ++codes;
        text_start = here + kColourCodeSize;
        continue;
      }
      if (!line_ends || !CrLfAt(bytes, here) ||
          LineColumn(line_column, here - line_from, codes) > last) {
        stop = here;
        break;
      }
      if (here + 1 < at + 16) found &= found - 1;  // its LF
      text_start = line_from = here + 2;
      ++lines;
      line_column = 1;
      codes = 0;
      last = columns_ + 1;
    }
  }
  Taken taken{stop, text_start, lines, line_from};
  if (lines > 0) reported_wide_ = false;
  const std::int64_t column = LineColumn(line_column, stop - line_from, codes);
  if (column > last) {
    // Too wide before the stop: the take ends where its run starts.
    screen_column_ = line_column;
    const Taken runs = TakeRuns({bytes.substr(line_from, stop - line_from),
                                 ground.dialect, ground.code_start},
                                line_ends);
    taken.bytes = line_from + runs.bytes;
    // The codes found after the stop are not taken.
    taken.text_start =
        runs.text_start > 0 ? line_from + runs.text_start : line_from;
    return taken;
  }
  screen_column_ = column;
  return taken;
}

std::size_t DisplayChecker::TakeGroundText(const GroundText& ground) {
  // Line ends only where the lexer's place is known and its events' texts
  // are the bytes they stand for (in Ctrl-A's dialect "^A^A" is "^A").
  const bool line_ends =
      lexer_column_ > 0 && ground.dialect != CodeDialect::kCtrlA;
  const Taken taken = ground.dialect == CodeDialect::kPelgar
                          ? TakeCodedLines(ground, line_ends)
                          : TakeRuns(ground, line_ends);
  // The line's tail: the text after the last code or line end taken, or
  // the tail before and all the text taken.
  if (taken.text_start > 0) text_tail_.clear();
  KeepTail(
      ground.bytes.substr(taken.text_start, taken.bytes - taken.text_start));
  if (taken.lines > 0) {
    lines_taken_ += taken.lines;
    shifted_line_ = lexer_line_;
    column_shift_ =
        lexer_column_ + static_cast<std::int64_t>(taken.line_start) - 1;
  }
  if (lexer_column_ > 0) {
    lexer_column_ += static_cast<std::int64_t>(taken.bytes);
  }
  return taken.bytes;
}

void DisplayChecker::Report(std::int64_t line, std::int64_t column,
                            std::string message) {
  if (line == shifted_line_) column -= column_shift_;
  report_(DisplayFinding{line + lines_taken_, column, std::move(message)});
}

// As the lexer counts: each event's text is the bytes it stands for, a
// line end starts the next line, and a sequence's length is not given.
void DisplayChecker::FollowLexer(const DisplayEvent& event) {
  lexer_line_ = event.line;
  switch (event.kind) {
    case DisplayEventKind::kText:
    case DisplayEventKind::kColour:
    case DisplayEventKind::kClearScreen:
    case DisplayEventKind::kPause:
    case DisplayEventKind::kMoreOn:
    case DisplayEventKind::kColourPart:
    case DisplayEventKind::kDroppedCode:
      lexer_column_ =
          event.column + static_cast<std::int64_t>(event.text.size());
      return;
    case DisplayEventKind::kControl:
      lexer_column_ = event.column + 1;
      return;
    case DisplayEventKind::kLineEnd:
      lexer_line_ = event.line + 1;
      lexer_column_ = 1;
      return;
    case DisplayEventKind::kUnknownCode:    // its bytes follow as text
    case DisplayEventKind::kBadColourCode:  // its bytes follow as text
    case DisplayEventKind::kCsi:
    case DisplayEventKind::kOtherSequence:
    case DisplayEventKind::kEndOfDisplay:
      lexer_column_ = 0;
      return;
  }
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
  FollowLexer(event);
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
