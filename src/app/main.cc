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
    "Usage: quillpod TEXTFILE\n"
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
    "QUILLPOD_DRIVE_C=/srv/bbs makes C:\\PELGAR mean /srv/bbs/PELGAR).\n"
    "\n"
    "A failure is shown on the screen, logged in QUILLPOD.ERR and told on\n"
    "stderr in one line: the file involved, the reason, the error number\n"
    "and the failure address (see the manual, TROUBLESHOOTING).\n"
    "\n"
    "Exit status: 0 when the newsletter was written, 1 on any failure,\n"
    "2 for an unknown option (nothing done), 130 when the run was broken\n"
    "off (Ctrl+C, SIGTERM, SIGHUP).\n"
    "\n"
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

// On the terminal the screen was drawn on, stderr's lines start below the
// finished screen, never inside it.
std::string LeadBelowScreen(const quillpod::Console& console) {
  if (quillpod::StdoutHostDisplay() == quillpod::HostDisplay::kPlainText ||
      !quillpod::StderrSharesStdoutTerminal()) {
    return {};
  }
  std::string lead;
  for (int n = quillpod::LineEndsBelowScreen(console.screen()); n > 0; --n) {
    lead += "\r\n";
  }
  return lead;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the run's handler exists, and after it is gone, running out of
  // memory is one line on stderr; within the run it is error 7.
  quillpod::host::EndOnOutOfMemory("quillpod: out of memory\n",
                                   quillpod::kExitFailed);
  const std::string tail = quillpod::CommandTail(argc, argv);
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
      quillpod::OpenHostConsoleDevice();
  quillpod::Console console(*device);
  quillpod::host::RaiseOnOutOfMemory();
  const int exit_code = quillpod::RunSequence(tail, drives, console);
  quillpod::host::EndOnOutOfMemory("quillpod: out of memory\n",
                                   quillpod::kExitFailed);
  if (word.empty()) {
    quillpod::Diagnose("no text file given: usage: quillpod TEXTFILE");
    quillpod::DiagnoseHint("Try 'quillpod --help'.");
  }
  // A run broken off leaves the cursor where it was drawing (the line
  // counter): it goes below the screen, as after a finished run, so that
  // the shell's prompt does not write over the screen.
  if (exit_code == quillpod::kExitBroken &&
      quillpod::StdoutHostDisplay() != quillpod::HostDisplay::kPlainText) {
    std::string below;
    for (int n = quillpod::LineEndsBelowScreen(console.screen()); n > 0; --n) {
      below += "\r\n";
    }
    Print(below);
  }
  // After the finished screen, so that on a terminal they stand below it.
  quillpod::WriteDiagnostics(LeadBelowScreen(console));
  return exit_code;
}
