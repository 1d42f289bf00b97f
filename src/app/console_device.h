// The console device: where the model screen meets the host.  The console
// operations (console.h) change the model and tell the device; the device
// shows the model on a terminal, or keeps it for a plain-text copy at the
// end when stdout is a pipe or a file.  It is best effort: a stdout that
// cannot be written never stops a run.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/screen_model.h"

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
  // pending, so that Ctrl+C is prompt.
  virtual void Sleep(std::chrono::nanoseconds duration) = 0;
  virtual bool BreakPending() = 0;
  // The end of the program: the finished screen shown, the terminal left
  // with attributes reset and the cursor visible where the model has it.
  // Later calls of any member show nothing more.
  virtual void Finish(const ScreenModel& screen) = 0;
};

// For main: the device for this process's stdout, chosen by
// ChooseHostDisplay, with the break handlers installed.  Call once.
std::unique_ptr<ConsoleDevice> OpenHostConsoleDevice();

// SIGINT and SIGTERM set the pending break, which BreakRequested reports;
// SIGPIPE is ignored, so a reader that went away is a write error, not the
// end of the process.  restart_interrupted_calls: whether a read or write
// the signal interrupts resumes (file I/O) or returns at once (a wait for
// Enter).  Waits end at once either way.
void InstallBreakHandlers(bool restart_interrupted_calls);
bool BreakRequested();

// Writes all of bytes to fd: 0, or the errno that stopped it.
int WriteAll(int fd, std::string_view bytes);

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

// Keeps track of what the terminal shows and produces the bytes that bring
// it to a new screen: only the cells that differ, each run of them placed
// with an explicit cursor move, every colour set explicitly (a light
// terminal theme must still show black and light grey).  The screen is
// drawn at the terminal's top-left; bytes become their code page 437
// glyphs in UTF-8, control bytes their pictures, so no byte of a text ever
// acts on the terminal.
class TerminalPainter {
 public:
  explicit TerminalPainter(bool colour) : colour_(colour) {}

  // Appends to out what brings the terminal to `screen` (nothing when it
  // already shows it).
  void Update(const ScreenModel& screen, std::string& out);
  // Update, then attributes reset and the cursor shown, for the end.
  void Close(const ScreenModel& screen, std::string& out);
  // The terminal's size (80 x 25 until told otherwise).  Cells beyond it
  // are not drawn, since the terminal would wrap and scroll them into
  // the rows it has, and the cursor is placed within it.  A new size draws
  // everything afresh: a resized terminal may have moved or dropped what
  // it showed.
  void SetTerminalSize(int rows, int columns);

 private:
  void MoveTo(int row, int column, std::string& out);
  void Use(Attribute colours, std::string& out);

  bool colour_;
  bool drawn_ = false;  // before the first update nothing is known
  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  std::optional<Attribute> sgr_;  // the terminal's colours, when known
  // The terminal's cursor; 0 when uncertain, as after writing column 80.
  int row_ = 0;
  int column_ = 0;
  int terminal_rows_ = kScreenRows;
  int terminal_columns_ = kScreenColumns;
};

// A row as UTF-8 glyphs, trailing blanks trimmed, ended by "\n".
void AppendPlainRow(const ScreenRow& row, std::string& out);

// The finished screen as plain UTF-8 text: rows 1 up to the last non-blank
// one, trailing blanks trimmed, each row ended by "\n".
std::string PlainScreenText(const ScreenModel& screen);

struct TerminalSize {
  int rows = 0;  // 0: unknown
  int columns = 0;
};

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
};

std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice(
    HostConsoleSettings settings);

}  // namespace quillpod
