// quillpod: turns the sysop's text file into the board's newsletter
// display file BBSNEWS.BBS.
#include <unistd.h>

#include <string>
#include <string_view>

#include "app/run_sequence.h"
#include "console/console.h"
#include "console/console_device.h"
#include "io/diagnostics.h"
#include "io/dos_name.h"
#include "io/full_write.h"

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
    "                 SYSOP=sysop's name (names up to 30 characters)\n"
    "  BBSNEWS.BBS    written to the board directory's DISPLAY directory\n"
    "  QUILLPOD.ERR   error log in the current directory, one record per\n"
    "                 failed run\n"
    "\n"
    "DOS names: \\ and / both separate directories, names are found\n"
    "regardless of case, and a drive X: is the directory named by the\n"
    "environment variable QUILLPOD_DRIVE_X (for example\n"
    "QUILLPOD_DRIVE_C=/srv/bbs makes C:\\PELGAR mean /srv/bbs/PELGAR).\n"
    "\n"
    "Exit status: 0 when the newsletter was written, 1 on any failure,\n"
    "130 when the run was broken off (Ctrl+C, SIGTERM).\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

constexpr std::string_view kVersion = "quillpod 1.00\n";

// Best effort: a closed stdout does not change the answer.
void Print(std::string_view text) { quillpod::WriteAll(STDOUT_FILENO, text); }

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = quillpod::CommandTail(argc, argv);
  const std::string_view word = quillpod::CommandWord(tail);
  if (word == "--help") {
    Print(kUsage);
    return 0;
  }
  if (word == "--version") {
    Print(kVersion);
    return 0;
  }

  const std::unique_ptr<quillpod::ConsoleDevice> device =
      quillpod::OpenHostConsoleDevice();
  quillpod::Console console(*device);
  const int exit_code = quillpod::RunSequence(
      tail, quillpod::DriveMap::FromEnvironment(), console);
  // After the finished screen, so that on a terminal they stand below it.
  quillpod::WriteDiagnostics();
  return exit_code;
}
