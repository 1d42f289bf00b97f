#include "console/console_device.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/plain_screen.h"
#include "console/terminal_painter.h"
#include "host/break_signals.h"
#include "host/full_write.h"
#include "host/process.h"
#include "host/terminal.h"

namespace quillpod {

HostDisplay ChooseHostDisplay(bool stdout_is_tty, const char* term,
                              const char* no_color) {
  if (!stdout_is_tty || term == nullptr || *term == '\0' ||
      std::strcmp(term, "dumb") == 0) {
    return HostDisplay::kPlainText;
  }
  if (no_color != nullptr && *no_color != '\0') {
    return HostDisplay::kMonochromeTerminal;
  }
  return HostDisplay::kColourTerminal;
}

HostDisplay StdoutHostDisplay() {
  return ChooseHostDisplay(host::IsTerminal(STDOUT_FILENO),
                           host::EnvironmentValue("TERM"),
                           host::EnvironmentValue("NO_COLOR"));
}

namespace {

class HostConsoleDevice final : public ConsoleDevice {
 public:
  explicit HostConsoleDevice(HostConsoleSettings settings)
      : settings_(std::move(settings)),
        echo_off_(settings_.echo_off_fd),
        painter_(settings_.display == HostDisplay::kColourTerminal,
                 settings_.blink) {}

  void Show(const ScreenModel& screen) override {
    // Off a terminal this is all: the counter of a long run comes by three
    // times a line.
    if (finished_ || !OnTerminal()) return;
    ShowOnTerminal(screen);
  }

  void Bell() override {
    if (finished_ || !OnTerminal()) return;
    buffer_.clear();
    DrawPending();
    buffer_ += '\a';
    Emit();
  }

  void Sleep(std::chrono::nanoseconds duration) override {
    // A wait serves a person reading the screen: with no terminal (a pipe,
    // a file, cron) there is none, and the run goes on at once.
    if (!OnTerminal()) return;
    if (!finished_) {
      buffer_.clear();
      DrawPending();
      Emit();
    }
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (!BreakPending()) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) return;
      // In slices, so that a break arriving just before nanosleep starts
      // still ends the wait soon.
      const auto slice = std::min<std::chrono::nanoseconds>(
          left, std::chrono::milliseconds(50));
      host::Pause(slice);
    }
  }

  bool BreakPending() override {
    return settings_.break_pending && settings_.break_pending();
  }

  void Finish(const ScreenModel& screen) override {
    if (finished_) return;
    finished_ = true;
    pending_ = nullptr;
    buffer_.clear();
    if (OnTerminal()) {
      FollowTerminalSize();
      painter_.Close(screen, buffer_);
    } else {
      buffer_ = PlainScreenText(screen);
    }
    Emit();
  }

 private:
  // Show's drawing, out of line, so that Show off a terminal stays a few
  // compares.
  [[gnu::noinline]] void ShowOnTerminal(const ScreenModel& screen) {
    pending_ = &screen;
    // A clock read is cheap next to drawing: the counter of a long run
    // calls this for every line.
    const auto now = std::chrono::steady_clock::now();
    if (now < next_draw_) return;
    next_draw_ = now + settings_.redraw_interval;
    buffer_.clear();
    DrawPending();
    Emit();
  }

  bool OnTerminal() const {
    return settings_.display != HostDisplay::kPlainText;
  }

  void FollowTerminalSize() {
    if (!settings_.terminal_size) return;
    const TerminalSize size = settings_.terminal_size();
    painter_.SetTerminalSize(size.rows, size.columns);
  }

  void DrawPending() {
    if (pending_ == nullptr) return;
    FollowTerminalSize();
    painter_.Update(*pending_, buffer_);
    pending_ = nullptr;
  }

  void Emit() {
    if (!buffer_.empty() && settings_.write) settings_.write(buffer_);
  }

  HostConsoleSettings settings_;
  host::EchoOff echo_off_;
  TerminalPainter painter_;
  const ScreenModel* pending_ = nullptr;
  std::chrono::steady_clock::time_point next_draw_{};
  bool finished_ = false;
  std::string buffer_;  // kept to reuse its allocation
};

}  // namespace

TerminalSize StdoutTerminalSize() {
  return host::TerminalSizeOf(STDOUT_FILENO);
}

std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice(
    HostConsoleSettings settings) {
  return std::make_unique<HostConsoleDevice>(std::move(settings));
}

std::unique_ptr<ConsoleDevice> OpenHostConsoleDevice(ScreenShown shown) {
  // File reads and writes elsewhere go on undisturbed by a break.
  InstallBreakHandlers(InterruptedCalls::kResume);
  HostConsoleSettings settings;
  if (shown == ScreenShown::kNone) {
    // As for a pipe (no drawing, no wait), with the final copy dropped.
    settings.display = HostDisplay::kPlainText;
    settings.write = [](std::string_view) {};
    settings.break_pending = BreakRequested;
    return MakeHostConsoleDevice(std::move(settings));
  }
  settings.display = StdoutHostDisplay();
  // Best effort: a closed stdout or a reader gone drops the rest.
  settings.write = [](std::string_view bytes) {
    WriteAll(STDOUT_FILENO, bytes);
  };
  settings.break_pending = BreakRequested;
  settings.terminal_size = StdoutTerminalSize;
  if (settings.display != HostDisplay::kPlainText) {
    settings.echo_off_fd = STDOUT_FILENO;
  }
  return MakeHostConsoleDevice(std::move(settings));
}

}  // namespace quillpod
