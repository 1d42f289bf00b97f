// The console operations: an 80 x 25 colour text screen as a DOS program
// sees it.  Every operation acts on the model screen (screen_model.h); the
// console device (console_device.h) shows the model on the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/console_device.h"
#include "app/screen_model.h"
#include "failure/failure_address.h"

namespace quillpod {

// Raised by Write when the user asked to break off the run (Ctrl+C,
// SIGTERM).  The top of the run ends the program on it: nothing logged,
// nothing more written.
struct BreakRequest {};

class Console {
 public:
  explicit Console(ConsoleDevice& device);

  void ClearScreen();
  // Foreground 0-31 (16-31 blinking), background 0-15 (low 3 bits used);
  // out of range is error 5 at `at`.
  void SetColour(FailureAddress at, int foreground);
  void SetColour(FailureAddress at, int foreground, int background);
  // Row 1-25, column 1-80; out of range is error 5 at `at`.
  void Locate(FailureAddress at, int row, int column);
  // Code page 437 bytes at the cursor.  Raises BreakRequest first when a
  // break is pending.
  void Write(std::string_view text);
  void NewLine();
  // About 800 Hz for 0.25 s; returns after 8 ticks of 18.2 Hz.
  void Beep();
  // round(n x 18.20648193359375) ticks; n outside 0-86400 is error 5.
  void WaitSeconds(FailureAddress at, int seconds);
  // format is a run of "#": n right-aligned in that many columns, or "%"
  // and all the digits when it does not fit.
  void WriteNumberUsing(std::string_view format, std::int64_t n);

  // Brings the host up to date for the end of the program: the finished
  // screen stays visible, attributes reset.
  void Finish();

  const ScreenModel& screen() const { return screen_; }

 private:
  ConsoleDevice& device_;
  ScreenModel screen_;
};

}  // namespace quillpod
