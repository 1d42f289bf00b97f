/*
 * Drives a tmux server through its command line and turns what it captures into cells that tests
 * can compare. The constructor starts the session through Run, which names the same socket in each
 * tmux call, so later calls reach that server and the destructor kills it. SettledScreen polls
 * Capture and hands the text to ParseCapture, which stamps each glyph with a pen that ApplySgr
 * keeps up to date.
 */
#include "support/tmux_pane.h"

#include <unistd.h>

#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace quillpod::testing {
namespace {

// DOS colour number of an ANSI colour 0-7.
int DosColour(int ansi) {
  // ANSI counts red as 1 and blue as 4, DOS the other way round: ANSI 1 gives 4, 3 gives 6. The
  // mask lets the bright indexes 8-15 use the same table.
  constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDos[ansi & 7];
}

void ApplySgr(const std::vector<int>& params, PaneCell& pen) {
  for (std::size_t k = 0; k < params.size(); ++k) {
    const int p = params[k];
    if (p == 0) {
      pen = PaneCell{};
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p >= 30 && p <= 37) {
      pen.foreground = DosColour(p - 30);
    } else if (p >= 90 && p <= 97) {
      pen.foreground = DosColour(p - 90) + 8;
    } else if (p == 39) {
      pen.foreground = kTerminalColour;
    } else if (p >= 40 && p <= 47) {
      pen.background = DosColour(p - 40);
    } else if (p >= 100 && p <= 107) {
      pen.background = DosColour(p - 100) + 8;
    } else if (p == 49) {
      pen.background = kTerminalColour;
    } else if ((p == 38 || p == 48) && k + 2 < params.size()) {
      // An index of the 256-colour table, whose first 16 are the ANSI
      // colours: 0-7, then the bright 8-15.
      const int index = params[k + 2];
      // Index 9 gives 4 + 8 = 12, bright red. Index 196 gives 296, which equals no DOS colour.
      const int dos = index < 16 ? DosColour(index) + (index & 8) : 100 + index;
      (p == 38 ? pen.foreground : pen.background) = dos;
      // Skips the mode and the index, which would otherwise be read as codes: the 5 of 38;5;9
      // would set blink.
      k += 2;
    } else {
      // Code 1 becomes 1001, so unless a later code sets the foreground, the cell fails its
      // comparison.
      pen.foreground = 1000 + p;  // nothing the programs ask for
    }
  }
}

}  // namespace

std::string TmuxPane::Binary() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/tmux";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

TmuxPane::TmuxPane(std::string binary, std::string_view name,
                   const std::string& directory, const std::string& command)
    : binary_(std::move(binary)),
      socket_("quillpod-" + std::string(name) + "-" +
              std::to_string(::getpid())) {
  started_ = Run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "run",
                  "-c", directory, command});
}

TmuxPane::~TmuxPane() { Run({"kill-server"}); }

ProcessResult TmuxPane::Run(std::vector<std::string> args) const {
  // The global options must stand before the tmux command; /dev/null as the configuration keeps
  // the user's settings out.
  args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
  return RunProgram({"", std::move(args), {}, binary_});
}

std::string TmuxPane::Capture(bool colours) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-N", "-t", "run"};
  if (colours) args.push_back("-e");
  return Run(args).output;
}

PaneScreen TmuxPane::SettledScreen() const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string capture = Capture(true);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string next = Capture(true);
    // At the deadline the latest capture is parsed even if the pane is still changing.
    if (next == capture || std::chrono::steady_clock::now() > deadline) {
      return ParseCapture(next);
    }
    capture = std::move(next);
  }
}

bool TmuxPane::WaitForText(std::string_view text,
                           std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Captures without colours, as an SGR sequence inside the text would break the match.
  while (Capture(false).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void TmuxPane::SendKeys(const std::string& keys) const {
  Run({"send-keys", "-t", "run", keys});
}

std::string TmuxPane::Cursor() const {
  return Run({"display-message", "-p", "-t", "run",
              "#{cursor_x},#{cursor_y} #{cursor_flag}"})
      .output;
}

PaneScreen ParseCapture(std::string_view text) {
  PaneScreen screen;
  PaneCell pen;
  int row = 0;
  int column = 0;
  std::size_t i = 0;
  while (i < text.size() && row < kPaneRows) {
    if (text[i] == '\n') {
      ++row;
      column = 0;
      ++i;
    } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      // Starting with one 0 makes ESC[m a reset like ESC[0m; 1;33 grows into {1, 33} digit by
      // digit.
      std::vector<int> params{0};
      while (i < text.size() && text[i] != 'm') {
        if (text[i] == ';') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (text[i] - '0');
        }
        ++i;
      }
      ++i;
      ApplySgr(params, pen);
    } else {
      // Takes in the UTF-8 continuation bytes (10xxxxxx), so each code point fills one column.
      std::size_t end = i + 1;
      while (end < text.size() && (text[end] & 0xC0) == 0x80) ++end;
      if (column < kPaneColumns) {
        PaneCell cell = pen;
        cell.glyph = std::string(text.substr(i, end - i));
        screen[row][column] = cell;
      }
      ++column;
      i = end;
    }
  }
  return screen;
}

std::string PaneRowText(const PaneScreen& screen, int row) {
  std::string text;
  std::size_t end = 0;
  for (const PaneCell& cell : screen[row - 1]) {
    text += cell.glyph;
    // end counts bytes and moves only after a whole non-blank glyph, so the cut never splits one.
    if (cell.glyph != " ") end = text.size();
  }
  text.resize(end);
  return text;
}

bool WaitForFile(const std::string& path, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace quillpod::testing
