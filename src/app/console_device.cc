#include "app/console_device.h"

#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "io/cp437.h"

namespace quillpod {
namespace {

// The ANSI colour index (0-7) of each DOS colour 0-7; DOS 8-15 are the
// bright forms of the same.  DOS counts blue as 1, ANSI as 4.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void AppendCursorMove(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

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

void TerminalPainter::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  AppendCursorMove(row, column, out);
  row_ = row;
  column_ = column;
}

void TerminalPainter::Use(Attribute colours, std::string& out) {
  if (!colour_ || colours == sgr_) return;
  // A full set each time: starting from 0 clears anything the terminal
  // might still hold (bold, reverse) besides the colours.
  out += "\x1b[0;";
  if (colours.blink) out += "5;";
  out += colours.foreground >= 8 ? '9' : '3';
  out += kAnsiColour[colours.foreground & 7];
  out += ";4";
  out += kAnsiColour[colours.background & 7];
  out += 'm';
  sgr_ = colours;
}

void TerminalPainter::Update(const ScreenModel& screen, std::string& out) {
  const bool first = !drawn_;
  if (first) {
    // What was on the terminal is unknown: every cell is drawn below, and
    // the rest of a larger terminal is cleared so that no old text stands
    // beside the screen.
    out += "\x1b[0m\x1b[H\x1b[J";
    row_ = 1;
    column_ = 1;
    drawn_ = true;
    sgr_.reset();
  }
  const int rows = std::min(kScreenRows, terminal_rows_);
  const int columns = std::min(kScreenColumns, terminal_columns_);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& shown = shown_[(row - 1) * kScreenColumns + (column - 1)];
      if (!first && cell == shown) continue;
      MoveTo(row, column, out);
      Use(cell.colours, out);
      AppendUtf8(Cp437Glyph(cell.character), out);
      shown = cell;
      if (column == columns) {
        // Terminals differ on where the cursor stands after the last
        // column; the next move must be explicit.
        row_ = 0;
        column_ = 0;
      } else {
        ++column_;
      }
    }
  }
  MoveTo(std::min(screen.CursorRow(), rows),
         std::min(screen.CursorColumn(), columns), out);
}

void TerminalPainter::SetTerminalSize(int rows, int columns) {
  if (rows < 1 || columns < 1) return;
  if (rows == terminal_rows_ && columns == terminal_columns_) return;
  terminal_rows_ = rows;
  terminal_columns_ = columns;
  drawn_ = false;
}

void TerminalPainter::Close(const ScreenModel& screen, std::string& out) {
  Update(screen, out);
  out += "\x1b[0m\x1b[?25h";
}

void AppendPlainRow(const ScreenRow& row, std::string& out) {
  std::size_t end = row.size();
  while (end > 0 && Cp437Glyph(row[end - 1].character) == U' ') --end;
  for (std::size_t i = 0; i < end; ++i) {
    AppendUtf8(Cp437Glyph(row[i].character), out);
  }
  out += '\n';
}

std::string PlainScreenText(const ScreenModel& screen) {
  std::string text;
  std::size_t last_non_blank_end = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t start = text.size();
    AppendPlainRow(screen.Row(row), text);
    if (text.size() > start + 1) last_non_blank_end = text.size();
  }
  text.resize(last_non_blank_end);
  return text;
}

namespace {

class HostConsoleDevice final : public ConsoleDevice {
 public:
  explicit HostConsoleDevice(HostConsoleSettings settings)
      : settings_(std::move(settings)),
        painter_(settings_.display == HostDisplay::kColourTerminal) {}

  void Show(const ScreenModel& screen) override {
    if (finished_ || !OnTerminal()) return;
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

  void Bell() override {
    if (finished_ || !OnTerminal()) return;
    buffer_.clear();
    DrawPending();
    buffer_ += '\a';
    Emit();
  }

  void Sleep(std::chrono::nanoseconds duration) override {
    if (!finished_ && OnTerminal()) {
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
      const timespec request{static_cast<time_t>(slice.count() / 1'000'000'000),
                             static_cast<long>(slice.count() % 1'000'000'000)};
      nanosleep(&request, nullptr);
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
  TerminalPainter painter_;
  const ScreenModel* pending_ = nullptr;
  std::chrono::steady_clock::time_point next_draw_{};
  bool finished_ = false;
  std::string buffer_;  // kept to reuse its allocation
};

volatile std::sig_atomic_t break_requested = 0;

extern "C" void RequestBreak(int) { break_requested = 1; }

}  // namespace

void InstallBreakHandlers(bool restart_interrupted_calls) {
  struct sigaction action {};
  action.sa_handler = RequestBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart_interrupted_calls ? SA_RESTART : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool BreakRequested() { return break_requested != 0; }

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

TerminalSize StdoutTerminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice(
    HostConsoleSettings settings) {
  return std::make_unique<HostConsoleDevice>(std::move(settings));
}

std::unique_ptr<ConsoleDevice> OpenHostConsoleDevice() {
  // File reads and writes elsewhere go on undisturbed by a break.
  InstallBreakHandlers(true);
  HostConsoleSettings settings;
  settings.display = ChooseHostDisplay(
      isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
  // Best effort: a closed stdout or a reader gone drops the rest.
  settings.write = [](std::string_view bytes) {
    WriteAll(STDOUT_FILENO, bytes);
  };
  settings.break_pending = BreakRequested;
  settings.terminal_size = StdoutTerminalSize;
  return MakeHostConsoleDevice(std::move(settings));
}

}  // namespace quillpod
