#include "console/console.h"

#include <chrono>
#include <cmath>

#include "program/runtime_failure.h"

namespace quillpod {
namespace {

// The PC's system clock: 1193180 / 65536 ticks a second.
constexpr double kTicksPerSecond = 18.20648193359375;

std::chrono::nanoseconds Ticks(double ticks) {
  return std::chrono::nanoseconds(std::llround(ticks * 1e9 / kTicksPerSecond));
}

}  // namespace

Console::Console(ConsoleDevice& device) : device_(device) {}

void Console::ClearScreen() {
  screen_.ClearScreen();
  device_.Show(screen_);
}

void Console::SetColour(FailureAddress at, int foreground) {
  screen_.SetColour(at, foreground);
}

void Console::SetColour(FailureAddress at, int foreground, int background) {
  screen_.SetColour(at, foreground, background);
}

void Console::Locate(FailureAddress at, int row, int column) {
  screen_.Locate(at, row, column);
  device_.Show(screen_);
}

void Console::Write(std::string_view text) {
  if (device_.BreakPending()) throw BreakRequest{};
  screen_.Write(text);
  device_.Show(screen_);
}

void Console::NewLine() {
  screen_.NewLine();
  device_.Show(screen_);
}

void Console::Beep() {
  // The tone ends within the 8 ticks, so the bell and a wait of 8 ticks
  // take the time the beep takes on a PC.
  device_.Bell();
  device_.Sleep(Ticks(8));
}

void Console::WaitSeconds(FailureAddress at, int seconds) {
  if (seconds < 0 || seconds > 86400) {
    RaiseFailure(dos_error::kIllegalFunctionCall, at);
  }
  // Whole ticks: the clock cannot wait for part of one.
  device_.Sleep(Ticks(std::round(seconds * kTicksPerSecond)));
  // Ctrl+C ends a wait early; the program then ends as broken off, not as
  // if the wait had run its course.
  if (device_.BreakPending()) throw BreakRequest{};
}

void Console::WriteNumberUsing(std::string_view format, std::int64_t n) {
  // The counter calls this for every line: no string made for it.
  if (format.size() <= kShortNumberField) {
    ShortNumberRoom room;
    Write(ShortNumberUsing(format, n, room));
    return;
  }
  Write(NumberUsing(format, n));
}

void Console::Finish() { device_.Finish(screen_); }

}  // namespace quillpod
