// The console device: where the model screen meets the host.  The console
// operations (console.h) change the model and tell the device; the device
// shows the model on a terminal, or keeps it for a plain-text copy at the
// end when stdout is a pipe or a file.  It is best effort: a stdout that
// cannot be written never stops a run.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "display/screen_model.h"
#include "host/terminal.h"

namespace quillpod {

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Called after every change of the screen.  The device may put off the
  // drawing; the model must then stay alive until the next call of any
  // member.
  virtual void Show(const ScreenModel& screen) = 0;
  // The terminal bell (nothing when stdout is not a terminal).
  virtual void Bell() = 0;
  // Brings the host up to date, then waits; ends early when a break is
  // pending, so that Ctrl+C is prompt.  The host device waits only on a
  // terminal: with stdout a pipe or a file nobody reads the screen.
  virtual void Sleep(std::chrono::nanoseconds duration) = 0;
  virtual bool BreakPending() = 0;
  // The end of the program: the finished screen shown, the terminal left
  // with attributes reset and the cursor visible where the model has it.
  // Later calls of any member show nothing more.
  virtual void Finish(const ScreenModel& screen) = 0;
};

// Whether the run shows its screen at all (--quiet: not, for cron).
enum class ScreenShown { kShown, kNone };

// For main: the device for this process's stdout, chosen by
// ChooseHostDisplay, with the break handlers installed; on a terminal, the
// terminal's echo is off while it lives.  Call once.  With kNone it writes
// nothing to stdout and never waits.
std::unique_ptr<ConsoleDevice> OpenHostConsoleDevice(
    ScreenShown shown = ScreenShown::kShown);

// --- The parts of the host device, open to tests -------------------------

enum class HostDisplay {
  kColourTerminal,
  kMonochromeTerminal,  // NO_COLOR: the same screen without colour or blink
  kPlainText,           // no escape sequence; the final screen as text
};

// A terminal is a stdout that is a tty with TERM set, not empty and not
// "dumb"; NO_COLOR (set and not empty) takes the colours away.
HostDisplay ChooseHostDisplay(bool stdout_is_tty, const char* term,
                              const char* no_color);
// The display for this process's stdout and environment.
HostDisplay StdoutHostDisplay();

// The size of the terminal on stdout; unknown when stdout is none.
TerminalSize StdoutTerminalSize();

struct HostConsoleSettings {
  HostDisplay display = HostDisplay::kPlainText;
  // Receives each update whole: one call, never one per character.
  std::function<void(std::string_view bytes)> write;
  std::function<bool()> break_pending;
  // Asked before each drawing, so that a resized terminal is drawn for its
  // new size.  Without it the terminal is taken for 80 x 25; an unknown
  // size leaves the last one known.
  std::function<TerminalSize()> terminal_size;
  // Screen changes closer together than this are drawn together; a bell,
  // a sleep and the end always draw what is pending first.
  std::chrono::nanoseconds redraw_interval = std::chrono::milliseconds(20);
  BlinkShown blink = BlinkShown::kBlinking;
  // The terminal whose echo is off while the device lives, so that keys
  // typed (Ctrl+C among them, as "^C") are not echoed into the screen,
  // where the painter would not know to draw over them; -1 for none.
  int echo_off_fd = -1;
};

std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice(
    HostConsoleSettings settings);

}  // namespace quillpod
