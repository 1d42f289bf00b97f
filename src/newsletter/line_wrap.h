// Word wrap of the sysop's text lines to the width callers see (the WRAP
// setting).  Editors and web forms keep a whole paragraph on one line; on
// the board such a line would break at column 80 in the middle of a word.
//
// Visible width, as the board shows a line: "@X" and two hexadecimal
// digits, "@CLS@", "@PAUSE@" and "@MOREON@" take no columns (the display
// codes the board acts on; any other "@" text is shown as it stands, one
// column a byte), a tab moves to the next multiple of 8, every other byte
// takes one column (display/display_codes.h).
//
// A line within the width comes out as it is.  A wider one is broken at the
// last blank (space or tab) that keeps it within the width, and the blanks
// at the break are dropped; a word longer than the width is broken at the
// width, and a word that fits the width is never cut: when it does not fit
// after a line's indent, that line is written without the indent.  A
// display code is never split.  Continuation lines start with the last
// "@X" code in force, then the leading blanks of the line, and two more
// blanks when the line is a "- " or "* " list item; when that indent would
// leave less than half the width for text, continuations start at column 1
// instead.  A line of nothing but blanks that is wider than the
// width becomes one empty line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillpod {

inline constexpr int kNarrowestWrap = 20;
inline constexpr int kWidestWrap = 80;

// The width a WRAP value gives: decimal digits only (no blanks, no sign)
// from 20 to 80.  Anything else gives nothing.
std::optional<int> WrapWidthFromSetting(std::string_view value);

enum class Wrapping { kNone, kToWidth };

// Yields the newsletter lines of one text line, in order:
//
//   LineWrap wrap(Wrapping::kToWidth, 79);
//   wrap.Start(line);
//   while (const std::optional<std::string_view> piece = wrap.Next()) ...
//
// Each piece is what follows the body colour code on its newsletter line.
// The first piece, and every piece of a line that needs no wrapping, views
// the line itself; continuation pieces view a buffer the wrap reuses.  A
// piece stays valid until the next call of Next or Start, and only while
// the line does.
class LineWrap {
 public:
  // kNone: every line is one piece, exactly as written.  kToWidth: width
  // from 20 to 80.
  LineWrap(Wrapping wrapping, int width);

  // Inline, as are Next's first steps: every line of the text comes by.
  void Start(std::string_view line) {
    rest_ = line;
    colour_ = {};
    first_ = true;
    done_ = false;
    whole_ = wrapping_ == Wrapping::kNone;
    if (!whole_) StartToWidth(line);
  }
  std::optional<std::string_view> Next() {
    if (done_) return std::nullopt;
    if (whole_) {
      done_ = true;
      return rest_;
    }
    return NextToWidth();
  }

 private:
  // Start and Next for kToWidth, once the line is known not to be whole.
  void StartToWidth(std::string_view line);
  std::string_view NextToWidth();
  // Scans one newsletter line's worth of rest_ from `column` on; returns
  // the text of the line and leaves rest_ at what follows it.
  std::string_view TakePiece(int column);
  // How a newsletter line starts: the first with the text's own leading
  // blanks, a continuation with the indent repeated or, when the word that
  // starts it fits the width only without it, none.
  enum class Indent { kInText, kRepeated, kDropped };
  void DropLeadingBlanksBeforeALongWord();
  Indent IndentForWord() const;
  std::string_view TakePieceByteByByte(int column);

  Wrapping wrapping_;
  int width_;
  std::string_view rest_;       // the part of the line not yet written
  std::string_view colour_;     // the last "@X" code seen, "" for none
  std::string_view indent_;     // the line's leading blanks
  int continuation_extra_ = 0;  // 2 for a list item
  int continuation_column_ = 0;
  bool whole_ = true;  // the line is one piece as it stands
  bool first_ = true;
  bool done_ = true;
  std::string continuation_;
};

}  // namespace quillpod
