#include "newsletter/line_wrap.h"

#include <algorithm>
#include <cstring>

#include "display/display_codes.h"

namespace quillpod {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Columns here count the columns taken, from 0.
constexpr int ColumnAfter(char c, int column) {
  return c == '\t' ? ColumnAfterTab(column + 1) - 1 : column + 1;
}

// memchr: a library search many times faster than a loop over the bytes.
bool Holds(std::string_view text, char c) {
  return std::memchr(text.data(), c, text.size()) != nullptr;
}

int ColumnsOf(std::string_view blanks) {
  int column = 0;
  for (const char c : blanks) column = ColumnAfter(c, column);
  return column;
}

}  // namespace

namespace {

// The columns of the word at the start of text (up to its first blank),
// counted only as far as one past `limit`: a word is known to fit or not
// without scanning all of a long one.
int WordColumns(std::string_view text, int limit) {
  int columns = 0;
  for (std::size_t at = 0;
       at < text.size() && !IsBlank(text[at]) && columns <= limit;) {
    if (const std::size_t code = DisplayCodeLength(text.substr(at))) {
      at += code;
      continue;
    }
    ++columns;
    ++at;
  }
  return columns;
}

}  // namespace

std::optional<int> WrapWidthFromSetting(std::string_view value) {
  if (value.empty()) return std::nullopt;
  int width = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    width = width * 10 + (c - '0');
    // Leading zeros are harmless; a long row of digits must not overflow.
    if (width > kWidestWrap) return std::nullopt;
  }
  if (width < kNarrowestWrap) return std::nullopt;
  return width;
}

LineWrap::LineWrap(Wrapping wrapping, int width)
    : wrapping_(wrapping), width_(width) {}

void LineWrap::StartToWidth(std::string_view line) {
  // A line no longer than the width in bytes and without a tab can never
  // be wider: most lines of a text take no work at all.
  whole_ =
      line.size() <= static_cast<std::size_t>(width_) && !Holds(line, '\t');
  if (whole_) return;

  const std::size_t text_start = line.find_first_not_of(" \t");
  indent_ = line.substr(0, std::min(text_start, line.size()));
  const std::string_view after_indent = line.substr(indent_.size());
  continuation_extra_ =
      after_indent.starts_with("- ") || after_indent.starts_with("* ") ? 2 : 0;
  continuation_column_ = ColumnsOf(indent_) + continuation_extra_;
  // A deep indent would leave the continuations a sliver of the width.
  if (continuation_column_ > width_ / 2) {
    indent_ = {};
    continuation_extra_ = 0;
    continuation_column_ = 0;
  }
}

std::string_view LineWrap::NextToWidth() {
  while (true) {
    const bool first = first_;
    first_ = false;
    const std::string_view colour_in_force = colour_;
    if (first) DropLeadingBlanksBeforeALongWord();
    const Indent indent = first ? Indent::kInText : IndentForWord();
    const std::string_view text =
        TakePiece(indent == Indent::kRepeated ? continuation_column_ : 0);
    if (rest_.empty()) done_ = true;
    // Blanks wider than the width before any text: no empty row for them.
    if (text.empty() && !done_) continue;
    if (first) return text;
    continuation_.assign(colour_in_force);
    if (indent == Indent::kRepeated) {
      continuation_.append(indent_);
      continuation_.append(static_cast<std::size_t>(continuation_extra_), ' ');
    }
    continuation_.append(text);
    return continuation_;
  }
}

// A word that fits the width is never cut: when the first word does not
// fit after the line's leading blanks, the first piece starts with the
// word instead.
void LineWrap::DropLeadingBlanksBeforeALongWord() {
  const std::size_t lead =
      std::min(rest_.find_first_not_of(" \t"), rest_.size());
  const int word = WordColumns(rest_.substr(lead), width_);
  if (word > 0 && word <= width_ &&
      ColumnsOf(rest_.substr(0, lead)) + word > width_) {
    rest_.remove_prefix(lead);
  }
}

// The same for a continuation: its indent goes when the word that starts
// it fits the width but not after the indent.
LineWrap::Indent LineWrap::IndentForWord() const {
  const int word = WordColumns(rest_, width_);
  return word <= width_ && continuation_column_ + word > width_
             ? Indent::kDropped
             : Indent::kRepeated;
}

std::string_view LineWrap::TakePiece(int column) {
  const std::string_view rest = rest_;
  // Most of a paragraph is plain words: where the next width's worth of
  // bytes holds neither "@" nor a tab, every byte is one column and the
  // break is found without looking at each byte.
  const std::size_t room = static_cast<std::size_t>(width_ - column);
  const std::string_view window = rest.substr(0, room + 1);
  if (!Holds(window, '@') && !Holds(window, '\t')) {
    std::size_t end = rest.size();
    std::size_t resume = rest.size();
    if (rest.size() > room) {
      if (rest[room] == ' ') {
        const std::size_t last_word = window.find_last_not_of(' ');
        end = last_word == std::string_view::npos ? 0 : last_word + 1;
        resume = std::min(rest.find_first_not_of(" \t", room), rest.size());
      } else {
        const std::size_t blank = window.rfind(' ', room - 1);
        const std::size_t last_word = blank == std::string_view::npos
                                          ? std::string_view::npos
                                          : window.find_last_not_of(' ', blank);
        if (last_word == std::string_view::npos) {
          end = resume = room;  // a word longer than the width
        } else {
          end = last_word + 1;
          resume = blank + 1;
        }
      }
    }
    rest_ = rest.substr(resume);
    return rest.substr(0, end);
  }
  return TakePieceByteByByte(column);
}

std::string_view LineWrap::TakePieceByteByByte(int column) {
  const std::string_view rest = rest_;
  std::string_view colour = colour_;
  // The last place to break: a run of blanks after something written.
  std::size_t break_start = 0;  // 0: none yet
  std::size_t break_end = 0;
  std::string_view colour_at_break;
  std::size_t run_start = 0;  // the current run of blanks, when in one
  bool in_blanks = false;
  bool written = false;  // anything but blanks in this piece yet

  std::size_t end = 0;     // the piece is rest[0, end)
  std::size_t resume = 0;  // the next piece starts at rest[resume]
  std::size_t at = 0;
  while (true) {
    if (at == rest.size()) {
      end = resume = at;
      break;
    }
    const char c = rest[at];
    if (c == '@') {
      if (const std::size_t code = DisplayCodeLength(rest.substr(at))) {
        if (in_blanks && written) {
          break_start = run_start;
          break_end = at;
          colour_at_break = colour;
        }
        if (StartsWithColourCode(rest.substr(at)))
          colour = rest.substr(at, code);
        in_blanks = false;
        written = true;
        at += code;
        continue;
      }
    }
    const int next_column = ColumnAfter(c, column);
    if (IsBlank(c)) {
      if (!in_blanks) run_start = at;
      in_blanks = true;
      if (next_column > width_) {
        // Break here; this run of blanks and any that follows it go.
        end = written ? run_start : 0;
        resume = rest.find_first_not_of(" \t", at);
        if (resume == std::string_view::npos) resume = rest.size();
        break;
      }
    } else {
      if (in_blanks && written) {
        break_start = run_start;
        break_end = at;
        colour_at_break = colour;
      }
      in_blanks = false;
      if (next_column > width_) {
        if (break_start > 0) {
          end = break_start;
          resume = break_end;
          colour = colour_at_break;
        } else {
          end = resume = at;  // a word longer than the width
        }
        break;
      }
      written = true;
    }
    column = next_column;
    ++at;
  }
  colour_ = colour;
  rest_ = rest.substr(resume);
  return rest.substr(0, end);
}

}  // namespace quillpod
