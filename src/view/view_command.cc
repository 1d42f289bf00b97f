#include "view/view_command.h"

#include <fcntl.h>

#include "io/cp437.h"
#include "io/host_file.h"
#include "program/program_texts.h"

namespace quillpod {

ViewCommand ParseViewCommand(std::span<const std::string_view> args) {
  ViewCommand command;
  int files = 0;
  bool options_end = false;
  for (std::string_view arg : args) {
    if (!options_end && arg == "--help") {
      return ViewCommand{ViewCommand::Action::kHelp, false, "", ""};
    }
    if (!options_end && arg == "--version") {
      return ViewCommand{ViewCommand::Action::kVersion, false, "", ""};
    }
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg == "--html") {
      command.html = true;
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      if (command.error.empty()) {
        command.error = "unknown option " + std::string(arg);
      }
    } else {
      if (++files == 1) command.file = arg;
    }
  }
  if (command.error.empty() && files == 0) command.error = "no FILE given";
  if (command.error.empty() && files > 1) {
    command.error = "one FILE only, not " + std::to_string(files);
  }
  if (!command.error.empty()) command.action = ViewCommand::Action::kUsageError;
  return command;
}

std::string_view ViewUsage() {
  return "Usage: quillpod-view [--html] FILE\n"
         "\n"
         "Shows a board display file such as BBSNEWS.BBS as a caller's\n"
         "80-column colour terminal shows it.  Display codes:\n"
         "  @Xbf      colours: background b (8-F also blinking), foreground "
         "f,\n"
         "            hexadecimal DOS colour numbers (@X0E yellow on black)\n"
         "  @CLS@     clears the screen\n"
         "  @PAUSE@   waits for Enter\n"
         "  @MOREON@  pauses after every 24 lines\n"
         "Pauses happen only when both standard input and standard output\n"
         "are a terminal.  Any other \"@\" text is shown as it stands; lines\n"
         "wrap at 80 columns and control bytes show as their pictures.\n"
         "When standard output is not a terminal, the whole rendered text is\n"
         "printed plainly, without escape sequences; NO_COLOR set and not\n"
         "empty takes the terminal's colours away.\n"
         "\n"
         "  --html     write one self-contained HTML page of the file to\n"
         "             standard output instead\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Exit status: 0 when the file was shown, 1 when it could not be\n"
         "read or the output not written, or the command line is wrong,\n"
         "130 when broken off (Ctrl+C, SIGTERM).\n";
}

std::string ViewVersion() {
  return "quillpod-view " + std::string(ProgramVersion) + "\n";
}

std::string ShownName(std::string_view host_name) {
  return Cp437ToScreenUtf8(Utf8ToCp437(host_name));
}

FileRead ReadWholeFile(const std::string& path) {
  FileRead result;
  const int fd = host::OpenFile(path, O_RDONLY, 0);
  if (fd < 0) {
    result.error = -fd;
    return result;
  }
  char buffer[64 * 1024];
  for (;;) {
    const long n = host::ReadFile(fd, buffer, sizeof buffer);
    // A FIFO's writer may go on for ever: a break ends the reading.
    if (n > 0 && !host::RetryInterruptedCall()) {
      result.error = EINTR;
      result.bytes.clear();
      break;
    }
    if (n < 0) {
      result.error = static_cast<int>(-n);
      result.bytes.clear();
      break;
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  host::CloseFile(fd);
  return result;
}

}  // namespace quillpod
