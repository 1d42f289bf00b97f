// quillpod-view: shows a board display file such as BBSNEWS.BBS as callers
// see it, on the terminal or as an HTML page.
#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/break_signals.h"
#include "console/console_device.h"
#include "io/cp437.h"
#include "io/full_write.h"
#include "io/host_file.h"
#include "program/end_program.h"
#include "view/display_renderer.h"
#include "view/document.h"
#include "view/view_command.h"

namespace {

using quillpod::ViewCommand;

struct OutputFailure {
  int error;
};
struct Broken {};

// For messages and the terminal: a stdout or stderr that cannot be written
// changes nothing.
void WriteBestEffort(int fd, std::string_view bytes) {
  quillpod::WriteAll(fd, bytes);
}

void Complain(std::string_view message) {
  WriteBestEffort(2, "quillpod-view: " + std::string(message) + "\n");
}

// Input without echo while a prompt waits: an echoed line end would move
// the terminal's cursor, and scroll it on the last row, behind the
// painter's back.  Set before the prompt is drawn, so that not even an
// early Enter is echoed.
class QuietInput {
 public:
  QuietInput() : quiet_(::tcgetattr(0, &saved_) == 0) {
    if (!quiet_) return;
    termios silent = saved_;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    ::tcsetattr(0, TCSANOW, &silent);
  }
  ~QuietInput() {
    if (quiet_) ::tcsetattr(0, TCSANOW, &saved_);
  }
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;

 private:
  termios saved_{};
  bool quiet_;
};

// Reads up to Enter; false, at once, on a break.
bool WaitForEnter() {
  for (;;) {
    if (quillpod::BreakRequested()) return false;
    char byte = 0;
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1 && byte != '\n' && byte != '\r') continue;
    if (n < 0 && errno == EINTR) continue;
    // Enter; or the end of the input, which has no more to wait for.
    return true;
  }
}

int ShowOnTerminal(std::string_view file, quillpod::HostDisplay display) {
  quillpod::HostConsoleSettings settings;
  settings.display = display;
  settings.write = [](std::string_view bytes) { WriteBestEffort(1, bytes); };
  settings.break_pending = quillpod::BreakRequested;
  settings.terminal_size = quillpod::StdoutTerminalSize;
  const std::unique_ptr<quillpod::ConsoleDevice> device =
      quillpod::MakeHostConsoleDevice(std::move(settings));

  quillpod::ScreenModel screen;
  quillpod::DisplayHooks hooks;
  hooks.show = [&](const quillpod::ScreenModel& shown) { device->Show(shown); };
  hooks.break_pending = quillpod::BreakRequested;
  if (::isatty(0) == 1) {
    hooks.wait_for_enter = [&](const quillpod::ScreenModel& shown) {
      const QuietInput quiet;
      device->Show(shown);
      device->Sleep(std::chrono::nanoseconds::zero());  // draws it now
      return WaitForEnter();
    };
  }
  const bool finished = quillpod::RenderDisplayFile(file, screen, hooks);
  device->Finish(screen);
  // A break during the last row is a break all the same.
  return finished && !quillpod::BreakRequested() ? quillpod::kExitFinished
                                                 : quillpod::kExitBroken;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + std::min(argc, 1),
                                           argv + argc);
  const ViewCommand command = quillpod::ParseViewCommand(args);
  switch (command.action) {
    case ViewCommand::Action::kHelp:
      WriteBestEffort(1, quillpod::ViewUsage());
      return quillpod::kExitFinished;
    case ViewCommand::Action::kVersion:
      WriteBestEffort(1, quillpod::ViewVersion());
      return quillpod::kExitFinished;
    case ViewCommand::Action::kUsageError:
      Complain(quillpod::ShownName(command.error) +
               "\nTry 'quillpod-view --help'.");
      return quillpod::kExitFailed;
    case ViewCommand::Action::kShow:
      break;
  }

  // In every mode, before the file is opened: a FIFO without a writer
  // waits in its open, and a break must end that wait (calls return
  // instead of being made again), as it ends a wait for Enter.
  quillpod::InstallBreakHandlers(quillpod::InterruptedCalls::kReturn);
  quillpod::host::StopRetryingWhen(quillpod::BreakRequested);

  const quillpod::FileRead read = quillpod::ReadWholeFile(command.file);
  if (quillpod::BreakRequested()) return quillpod::kExitBroken;
  if (read.error) {
    Complain("cannot read " + quillpod::ShownName(command.file) + ": " +
             std::strerror(*read.error));
    return quillpod::kExitFailed;
  }

  const quillpod::HostDisplay display = quillpod::ChooseHostDisplay(
      ::isatty(1) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
  if (!command.html && display != quillpod::HostDisplay::kPlainText) {
    return ShowOnTerminal(read.bytes, display);
  }
  try {
    quillpod::WriteDocument(
        read.bytes,
        command.html ? quillpod::DocumentFormat::kHtml
                     : quillpod::DocumentFormat::kPlainText,
        quillpod::Utf8ToCp437(BaseName(command.file)),
        [](std::string_view piece) {
          if (quillpod::BreakRequested()) throw Broken{};
          // Every byte of the document must arrive.
          if (const int error = quillpod::WriteAll(1, piece)) {
            if (quillpod::BreakRequested()) throw Broken{};
            throw OutputFailure{error};
          }
        });
  } catch (const OutputFailure& failure) {
    Complain(std::string("cannot write standard output: ") +
             std::strerror(failure.error));
    return quillpod::kExitFailed;
  } catch (const Broken&) {
    return quillpod::kExitBroken;
  }
  return quillpod::BreakRequested() ? quillpod::kExitBroken
                                    : quillpod::kExitFinished;
}
