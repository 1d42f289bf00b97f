/*
 * Records each call made on the console device, so that a test can check it afterwards; a later
 * Show or Finish replaces the screen kept before.
 */
#include "support/fake_console_device.h"

#include <numeric>

namespace quillpod {

void FakeConsoleDevice::Show(const ScreenModel& screen) {
  ++shows_;
  last_shown_ = screen;
}

void FakeConsoleDevice::Bell() { ++bells_; }

void FakeConsoleDevice::Sleep(std::chrono::nanoseconds duration) {
  sleeps_.push_back(duration);
}

bool FakeConsoleDevice::BreakPending() {
  ++break_polls_;
  // After BreakAfterPolls(2) two polls count down and the third answers yes, as does each one
  // after it. A negative count leaves the answer to break_pending_.
  if (polls_before_break_ >= 0) {
    if (polls_before_break_ == 0) return true;
    --polls_before_break_;
  }
  return break_pending_;
}

void FakeConsoleDevice::Finish(const ScreenModel& screen) {
  ++finishes_;
  finished_ = screen;
}

std::chrono::nanoseconds FakeConsoleDevice::total_slept() const {
  return std::accumulate(sleeps_.begin(), sleeps_.end(),
                         std::chrono::nanoseconds::zero());
}

}  // namespace quillpod
