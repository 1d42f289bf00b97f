// Findings in a display file that a sysop editing it by hand wants to
// know: codes the board will not take, lines that wrap on a caller's
// screen, bytes a caller's terminal acts on, and a bad SAUCE record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "display/display_lexer.h"
#include "view/display_source.h"

namespace quillpod {

struct DisplayFinding {
  std::int64_t line = 1;
  std::int64_t column = 1;
  std::string message;  // code page 437 text
};

// Hands each finding on as the lexer's events arrive.
class DisplayChecker : public DisplayEventSink {
 public:
  // columns: the width of the caller's screen, for lines too wide.
  explicit DisplayChecker(std::function<void(const DisplayFinding&)> report,
                          int columns = kScreenColumns)
      : report_(std::move(report)), columns_(columns) {}
  void OnEvent(const DisplayEvent& event) override;
  // After the stream: what follows the display.  line and column are where
  // the display ended (just after its ^Z).
  void AfterDisplay(const StreamResult& stream,
                    const std::optional<SauceRecord>& sauce, std::int64_t line,
                    std::int64_t column);

 private:
  void Report(std::int64_t line, std::int64_t column, std::string message);
  void Advance(const DisplayEvent& event, std::int64_t columns);

  std::function<void(const DisplayFinding&)> report_;
  std::int64_t columns_;
  std::int64_t screen_column_ = 1;  // where the next cell of the line goes
  bool reported_wide_ = false;
};

// "FILE:LINE:COLUMN: message\n"; name as the user gave it.
std::string FindingLine(std::string_view name, const DisplayFinding& finding);

}  // namespace quillpod
