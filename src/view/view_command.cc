#include "view/view_command.h"

#include "io/cp437.h"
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
    } else if (!options_end && arg == "--check") {
      command.action = ViewCommand::Action::kCheck;
    } else if (!options_end && arg == "--ice") {
      command.ice = true;
    } else if (!options_end && arg == "--sauce") {
      command.sauce = true;
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      // "-" alone is standard input.
      if (command.error.empty()) {
        command.error = "unknown option " + std::string(arg);
      }
    } else {
      if (++files == 1) command.file = arg;
    }
  }
  if (command.error.empty() && files == 0) command.error = "no FILE given";
  if (command.error.empty() && command.action == ViewCommand::Action::kCheck &&
      (command.html || command.ice || command.sauce)) {
    command.error = "--check takes no other option";
  }
  if (command.error.empty() && files > 1) {
    command.error = "one FILE only, not " + std::to_string(files);
  }
  if (!command.error.empty()) command.action = ViewCommand::Action::kUsageError;
  return command;
}

std::string_view ViewUsage() {
  return "Usage: quillpod-view [--html] [--ice] [--sauce] FILE\n"
         "       quillpod-view --check FILE\n"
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
         "FILE \"-\" is standard input.  Byte 26 (^Z) ends the display; a\n"
         "SAUCE record after it is never shown.  ANSI colour, cursor and\n"
         "erase sequences act as on an ANSI-BBS terminal; all other escape\n"
         "sequences are dropped.\n"
         "\n"
         "  --html     write one self-contained HTML page of the file to\n"
         "             standard output instead\n"
         "  --ice      show blinking backgrounds (8-F) as bright colours\n"
         "  --sauce    start the plain text with the file's SAUCE record\n"
         "  --check    print FILE:LINE:COLUMN: message for each fault found\n"
         "             in the file; exit 1 when there is any, 0 when none\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Exit status: 0 when the file was shown, 1 when it could not be\n"
         "read or the output not written, or the command line is wrong,\n"
         "130 when broken off (Ctrl+C, SIGTERM, SIGHUP).  With --check: 0\n"
         "no finding, 1 findings, 2 a wrong command line or unreadable file.\n";
}

std::string ViewVersion() {
  return "quillpod-view " + std::string(ProgramVersion) + "\n";
}

std::string ShownName(std::string_view host_name) {
  return Cp437ToScreenUtf8(Utf8ToCp437(host_name));
}

}  // namespace quillpod
