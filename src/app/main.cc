// quillpod: turns the sysop's text file into the board's newsletter
// display file BBSNEWS.BBS.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "app/run_sequence.h"
#include "console/console.h"
#include "console/console_device.h"
#include "console/plain_screen.h"
#include "dos/dos_name.h"
#include "host/diagnostics.h"
#include "host/full_write.h"
#include "host/host_file.h"
#include "host/out_of_memory.h"
#include "program/end_program.h"
#include "program/program_texts.h"
#include "text/upper_case.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: quillpod [-q] TEXTFILE\n"
    "\n"
    "Turns TEXTFILE into the board's newsletter display file\n"
    "DISPLAY\\BBSNEWS.BBS below the board directory, between a header (board\n"
    "name, date, sysop) and a trailer (program title and rights line).\n"
    "\n"
    "Files:\n"
    "  QUILLPOD.CFG   settings, read from the current directory:\n"
    "                 PELGAR=board directory, BBSID=board name,\n"
    "                 SYSOP=sysop's name (names up to 30 characters);\n"
    "                 optional CHARSET=UTF-8 (the text and names are\n"
    "                 UTF-8, converted to code page 437) and WRAP=79\n"
    "                 (long lines wrapped to 20-80 columns)\n"
    "  BBSNEWS.BBS    written to the board directory's DISPLAY directory\n"
    "  QUILLPOD.ERR   error log in the current directory, one record per\n"
    "                 failed run\n"
    "\n"
    "DOS names: \\ and / both separate directories, names are found\n"
    "regardless of case, and a drive X: is the directory named by the\n"
    "environment variable QUILLPOD_DRIVE_X (for example\n"
    "QUILLPOD_DRIVE_C=/srv/bbs makes C:\\BOARD mean /srv/bbs/BOARD).\n"
    "\n"
    "A failure is shown on the screen, logged in QUILLPOD.ERR and told on\n"
    "stderr in one line: the file involved, the reason, the error number\n"
    "and the failure address (see the manual, TROUBLESHOOTING).\n"
    "\n"
    "Exit status: 0 when the newsletter was written, 1 on any failure,\n"
    "2 for an unknown option (nothing done), 130 when the run was broken\n"
    "off (Ctrl+C, SIGTERM, SIGHUP).\n"
    "\n"
    "  -q, --quiet         before TEXTFILE: no screen at all (for cron);\n"
    "                      failures still go to stderr and QUILLPOD.ERR\n"
    "  -h, -?, /?, --help  show this text\n"
    "  -V, --version       show the version\n"
    "A TEXTFILE whose name starts with \"-\" is read when it exists.\n";

// Best effort: a closed stdout does not change the answer.
void Print(std::string_view text) { quillpod::WriteAll(STDOUT_FILENO, text); }

bool AsksForHelp(std::string_view word) {
  return word == "--help" || word == "-h" || word == "-?" || word == "/?";
}

bool AsksForVersion(std::string_view word) {
  return word == "--version" || word == "-V";
}

// "-q" or "--quiet" in front of the name: the run shows no screen.  The
// tail that follows it is the name, as without the option.
std::string_view WithoutQuiet(std::string_view tail,
                              quillpod::ScreenShown& shown) {
  const std::string_view word = quillpod::CommandWord(tail);
  for (const std::string_view option : {"-q", "--quiet"}) {
    if (word == option || word.starts_with(std::string(option) + ' ')) {
      shown = quillpod::ScreenShown::kNone;
      return word.substr(option.size());
    }
  }
  return tail;
}

// A tail starting with "-" is an option unless it names a file that is
// there (as a DOS name, found as the run would find it).
bool IsUnknownOption(std::string_view word, const quillpod::DriveMap& drives) {
  if (word.empty() || word.front() != '-') return false;
  const quillpod::HostPath host =
      quillpod::MapDosName(quillpod::UpperCase(word), drives);
  struct stat info {};
  return host.dos_error != 0 ||
         quillpod::host::direct::StatLink(host.path, &info) != 0;
}

// The line ends that take a terminal's cursor below the screen drawn on
// it; none when no screen was drawn on a terminal.
std::string BelowScreen(const quillpod::Console& console,
                        quillpod::ScreenShown shown) {
  if (shown == quillpod::ScreenShown::kNone ||
      quillpod::StdoutHostDisplay() == quillpod::HostDisplay::kPlainText) {
    return {};
  }
  std::string below;
  for (int n = quillpod::LineEndsBelowScreen(console.screen()); n > 0; --n) {
    below += "\r\n";
  }
  return below;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the run's handler exists, and after it is gone, running out of
  // memory is one line on stderr; within the run it is error 7.
  quillpod::host::EndOnOutOfMemory("quillpod: out of memory\n",
                                   quillpod::kExitFailed);
  const std::string whole_tail = quillpod::CommandTail(argc, argv);
  quillpod::ScreenShown shown = quillpod::ScreenShown::kShown;
  const std::string_view tail = WithoutQuiet(whole_tail, shown);
  const std::string_view word = quillpod::CommandWord(tail);
  if (AsksForHelp(word)) {
    Print(kUsage);
    return quillpod::kExitFinished;
  }
  if (AsksForVersion(word)) {
    Print("quillpod " + std::string(quillpod::ProgramVersion) + "\n");
    return quillpod::kExitFinished;
  }
  const quillpod::DriveMap drives = quillpod::DriveMap::FromEnvironment();
  if (IsUnknownOption(word, drives)) {
    quillpod::Diagnose("unknown option " + std::string(word));
    quillpod::DiagnoseHint("Try 'quillpod --help'.");
    quillpod::WriteDiagnostics();
    return quillpod::kExitUsage;
  }

  const std::unique_ptr<quillpod::ConsoleDevice> device =
      quillpod::OpenHostConsoleDevice(shown);
  quillpod::Console console(*device);
  quillpod::host::RaiseOnOutOfMemory();
  const int exit_code = quillpod::RunSequence(tail, drives, console);
  quillpod::host::EndOnOutOfMemory("quillpod: out of memory\n",
                                   quillpod::kExitFailed);
  if (word.empty()) {
    quillpod::Diagnose("no text file given: usage: quillpod [-q] TEXTFILE");
    quillpod::DiagnoseHint("Try 'quillpod --help'.");
  }
  std::string below = BelowScreen(console, shown);
  // A run broken off leaves the cursor where it was drawing (the line
  // counter): it goes below the screen, as after a finished run, so that
  // the shell's prompt does not write over the screen.
  if (exit_code == quillpod::kExitBroken) {
    Print(below);
    below.clear();
  }
  // After the finished screen, so that on the terminal the screen was
  // drawn on they stand below it, never inside it.
  quillpod::WriteDiagnostics(
      quillpod::StderrSharesStdoutTerminal() ? below : std::string());
  return exit_code;
}
