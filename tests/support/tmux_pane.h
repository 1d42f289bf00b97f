// A real terminal for end-to-end tests: a tmux server of the test's own, on
// a private socket, with one 80 x 25 pane running a shell command, and the
// pane's contents read back cell by cell with their colours.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "support/process.h"

namespace quillpod::testing {

inline constexpr int kPaneRows = 25;
inline constexpr int kPaneColumns = 80;
inline constexpr int kTerminalColour = -1;  // the terminal's own colour

struct PaneCell {
  std::string glyph = " ";           // UTF-8
  int foreground = kTerminalColour;  // DOS colour numbers
  int background = kTerminalColour;
  bool blink = false;
  friend bool operator==(const PaneCell&, const PaneCell&) = default;
};

using PaneScreen = std::array<std::array<PaneCell, kPaneColumns>, kPaneRows>;

class TmuxPane {
 public:
  // The tmux binary, or "" when tmux is not installed.
  static std::string Binary();

  // Starts `command` (for /bin/sh) in `directory`.  `name` keeps the
  // sockets of tests that run at the same time apart.
  TmuxPane(std::string binary, std::string_view name,
           const std::string& directory, const std::string& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The output of starting the session; exit_code 0 when it runs.
  const ProcessResult& started() const { return started_; }

  // capture-pane -p -N, with -e (colours as SGR sequences) when asked.
  std::string Capture(bool colours) const;
  // The screen once two captures in a row agree: the server reads the
  // pane's output in its own time.
  PaneScreen SettledScreen() const;
  // Waits until the pane shows text; false after `timeout`.
  bool WaitForText(std::string_view text,
                   std::chrono::seconds timeout = std::chrono::seconds(30));
  // tmux send-keys, such as "Enter" or "C-c".
  void SendKeys(const std::string& keys) const;
  // "column,row cursor_flag" of the pane's cursor, from 0.
  std::string Cursor() const;

 private:
  ProcessResult Run(std::vector<std::string> args) const;

  std::string binary_;
  std::string socket_;
  ProcessResult started_;
};

// Reads `capture-pane -e -p -N` output: rows of cells, the SGR state carried
// from cell to cell and row to row.
PaneScreen ParseCapture(std::string_view capture);

// The glyphs of row (from 1), trailing blanks trimmed.
std::string PaneRowText(const PaneScreen& screen, int row);

// Waits until the file exists; false after `timeout`.
bool WaitForFile(const std::string& path,
                 std::chrono::seconds timeout = std::chrono::seconds(30));

// text in single quotes for /bin/sh.
std::string ShellQuoted(const std::string& text);

}  // namespace quillpod::testing
