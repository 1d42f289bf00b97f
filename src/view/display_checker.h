// Findings in a display file that a sysop editing it by hand wants to
// know: codes the board will not take, lines that wrap on a caller's
// screen, bytes a caller's terminal acts on, and a bad SAUCE record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "display/display_lexer.h"
#include "display/sauce.h"
#include "view/display_extent.h"

namespace quillpod {

struct DisplayFinding {
  std::int64_t line = 1;
  std::int64_t column = 1;
  std::string message;  // code page 437 text
};

// What the file is, for findings that name the setting that mends them:
// quillpod's newsletter is wrapped by its WRAP setting.
enum class CheckedDisplay { kAnyDisplay, kNewsletter };

// kNewsletter for a file named BBSNEWS.BBS (in any case, in any directory).
CheckedDisplay DisplayNamed(std::string_view host_name);

// Hands each finding on as the lexer's events arrive.
class DisplayChecker : public DisplayEventSink {
 public:
  // columns: the width of the caller's screen, for lines too wide.
  explicit DisplayChecker(std::function<void(const DisplayFinding&)> report,
                          CheckedDisplay display = CheckedDisplay::kAnyDisplay,
                          int columns = kScreenColumns)
      : report_(std::move(report)), display_(display), columns_(columns) {}
  void OnEvent(const DisplayEvent& event) override;
  // Runs of text, upper-case "@Xbf" codes and CR LF line ends taken from
  // the block while they can hold no finding: no "@" in the text, the line
  // still within the screen.  Whatever might stops the take and comes as
  // its event.  The lexer counts no line in what was taken: the checker
  // puts its findings' places right itself (Report).
  std::size_t TakeGroundText(const GroundText& ground) override;
  bool TakesGroundText() const override { return true; }
  // After the stream: what follows the display.  line and column are where
  // the lexer says the display ended (just after its ^Z).
  void AfterDisplay(const DisplayExtent& extent,
                    const std::optional<SauceRecord>& sauce, std::int64_t line,
                    std::int64_t column);

 private:
  // What a take went past (offsets in its bytes).
  struct Taken {
    std::size_t bytes = 0;
    std::size_t text_start = 0;  // after its last code or line end, if any
    std::int64_t lines = 0;      // CR LF line ends
    std::size_t line_start = 0;  // after its last line end, if any
  };
  // The take from one byte that is not text to the next, in any dialect;
  // and in pelgar's, sixteen bytes at a time.
  Taken TakeRuns(const GroundText& ground, bool line_ends);
  Taken TakeCodedLines(const GroundText& ground, bool line_ends);
  // The line and column the lexer gave, as the file has them.
  void Report(std::int64_t line, std::int64_t column, std::string message);
  // Where the lexer's next byte stands by its count, from the event.
  void FollowLexer(const DisplayEvent& event);
  void Advance(const DisplayEvent& event, std::int64_t columns);
  void LineEnd(const DisplayEvent& event);
  void Control(const DisplayEvent& event);
  void Csi(const DisplayEvent& event);
  void OtherSequence(const DisplayEvent& event);
  // "@cls@" and the like are text to the board: found in the text events,
  // which may cut such a word anywhere.
  void LookForCodesInText(const DisplayEvent& event);
  // text_tail_ after text, which followed it directly.
  void KeepTail(std::string_view text);

  std::function<void(const DisplayFinding&)> report_;
  CheckedDisplay display_;
  std::string text_tail_;  // the line's last text bytes, up to a code's size
  std::int64_t columns_;
  std::int64_t screen_column_ = 1;  // where the next cell of the line goes
  bool reported_wide_ = false;
  // The lexer's count of where its next byte stands: a take that goes
  // past a line end needs it, to put later places right.  Column 0: not
  // known (after a sequence, whose length no event gives), until a text,
  // code, control byte or line end gives it again.
  std::int64_t lexer_line_ = 1;
  std::int64_t lexer_column_ = 1;
  // Line ends the lexer did not count, as they were taken; on the lexer's
  // line shifted_line_, its columns are column_shift_ past the file's.
  std::int64_t lines_taken_ = 0;
  std::int64_t shifted_line_ = 0;
  std::int64_t column_shift_ = 0;
};

// "FILE:LINE:COLUMN: message\n"; name as the user gave it.
std::string FindingLine(std::string_view name, const DisplayFinding& finding);

}  // namespace quillpod
