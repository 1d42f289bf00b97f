// The console operations: an 80 x 25 colour text screen as a DOS program
// sees it.  Every operation acts on the model screen (screen_model.h); the
// console device (console_device.h) shows the model on the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_device.h"
#include "display/screen_model.h"
#include "program/failure_address.h"

namespace quillpod {

// Raised by Write when the user asked to break off the run (Ctrl+C,
// SIGTERM).  The top of the run ends the program on it: nothing logged,
// nothing more written.
struct BreakRequest {};

class Console {
 public:
  explicit Console(ConsoleDevice& device);

  // The screen operations act as ScreenModel's of the same name, then show
  // the screen; error 5 at `at` for an argument out of range.
  void ClearScreen();
  void SetColour(FailureAddress at, int foreground);
  void SetColour(FailureAddress at, int foreground, int background);
  void Locate(FailureAddress at, int row, int column);
  // Raises BreakRequest first when a break is pending.
  void Write(std::string_view text);
  void NewLine();
  void WriteNumberUsing(std::string_view format, std::int64_t n);

  // About 800 Hz for 0.25 s; returns after 8 ticks of 18.2 Hz.
  void Beep();
  // round(n x 18.20648193359375) ticks; n outside 0-86400 is error 5.  A
  // break ends the wait early and raises BreakRequest.
  void WaitSeconds(FailureAddress at, int seconds);

  // Brings the host up to date for the end of the program: the finished
  // screen stays visible, attributes reset.
  void Finish();

  const ScreenModel& screen() const { return screen_; }

 private:
  ConsoleDevice& device_;
  ScreenModel screen_;
};

}  // namespace quillpod
