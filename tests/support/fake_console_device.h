// A console device for in-process tests: it keeps what it is shown, counts
// bells and adds up sleeps without sleeping, and reports a break when the
// test asks for one.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "console/console_device.h"
#include "display/screen_model.h"

namespace quillpod {

class FakeConsoleDevice : public ConsoleDevice {
 public:
  void Show(const ScreenModel& screen) override;
  void Bell() override;
  void Sleep(std::chrono::nanoseconds duration) override;
  bool BreakPending() override;
  void Finish(const ScreenModel& screen) override;

  // From now on every BreakPending answers yes.
  void set_break_pending(bool pending) { break_pending_ = pending; }
  // BreakPending answers no `polls` more times, then yes: a Ctrl+C in the
  // middle of a run.
  void BreakAfterPolls(int polls) { polls_before_break_ = polls; }

  int bells() const { return bells_; }
  int shows() const { return shows_; }
  int break_polls() const { return break_polls_; }
  // Each Sleep's duration, in order.
  const std::vector<std::chrono::nanoseconds>& sleeps() const {
    return sleeps_;
  }
  std::chrono::nanoseconds total_slept() const;
  const std::optional<ScreenModel>& last_shown() const { return last_shown_; }
  // The screen given to Finish; empty when Finish was not called.
  const std::optional<ScreenModel>& finished() const { return finished_; }
  int finishes() const { return finishes_; }

 private:
  bool break_pending_ = false;
  int polls_before_break_ = -1;
  int break_polls_ = 0;
  int bells_ = 0;
  int shows_ = 0;
  int finishes_ = 0;
  std::vector<std::chrono::nanoseconds> sleeps_;
  std::optional<ScreenModel> last_shown_;
  std::optional<ScreenModel> finished_;
};

}  // namespace quillpod
