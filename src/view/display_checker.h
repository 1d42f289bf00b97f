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
  // Runs of text and upper-case "@Xbf" codes taken from the block while
  // they can hold no finding: no "@" in the text, the line still within
  // the screen.  Whatever might stops the take and comes as its event.
  std::size_t TakeGroundText(const GroundText& ground) override;
  bool TakesGroundText() const override { return true; }
  // After the stream: what follows the display.  line and column are where
  // the display ended (just after its ^Z).
  void AfterDisplay(const DisplayExtent& extent,
                    const std::optional<SauceRecord>& sauce, std::int64_t line,
                    std::int64_t column);

 private:
  void Report(std::int64_t line, std::int64_t column, std::string message);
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
};

// "FILE:LINE:COLUMN: message\n"; name as the user gave it.
std::string FindingLine(std::string_view name, const DisplayFinding& finding);

}  // namespace quillpod
