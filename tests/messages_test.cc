// What quillpod tells a sysop on stderr about the mistakes sysops make,
// with the screen, the newsletter and the error log as they were: each
// mistake's run is compared with a twin run that makes the same screen,
// newsletter and log without the message.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::MaskDateAndTime;
using testing::ProcessResult;
using testing::ScreenRow;

const std::string kBase = "PELGAR=BOARD\r\nBBSID=Main\r\nSYSOP=Al\r\n";

// The newsletter or the log, dates and times masked; "<none>" when the
// run left no such file.
std::string Masked(const Board& board, const char* name) {
  const std::string path = board / name;
  // Asked before reading, so that a file left behind empty stays distinct from no file at all.
  if (!testing::Exists(path)) return "<none>";
  return MaskDateAndTime(testing::ReadFile(path));
}

// Holds copies of the texts, because the board they come from is local to RunBoard and gone when
// the result is looked at.
struct BoardRun {
  ProcessResult process;
  std::string newsletter;
  std::string log;
};

// Builds a board with the given text, replaces its configuration, runs once and collects what is
// left. The files are read after the run and before the board goes out of scope. Paths in stderr,
// and dates and times in the two files, are masked here; process.output stays as it came, so a
// caller that compares screens of separate runs must mask it.
BoardRun RunBoard(const std::string& config, const std::string& news,
                  const std::vector<std::string>& args) {
  Board board(news);
  board.WriteConfig(config);
  BoardRun run{board.Run(args), "", ""};
  // Two boards have different directories; with the path masked as "<board>", one fixed text fits
  // any run.
  run.process.errors = board.MaskPath(run.process.errors);
  run.newsletter = Masked(board, "BOARD/DISPLAY/BBSNEWS.BBS");
  run.log = Masked(board, "QUILLPOD.ERR");
  return run;
}

// Runs every case twice, with the same text and arguments, once with the mistaken configuration
// and once with its twin. Stderr is compared with the table; the screen, newsletter and log are
// compared with the twin's, so the table need not spell them out. The twin's own stderr is not
// looked at.
TEST(MessagesTest, EachMistakeGetsItsLineAndChangesNothingElse) {
  struct Case {
    const char* name;
    std::string config;  // with the mistake
    std::string twin;    // the same screen, newsletter and log, no message
    std::string errors;  // the whole of stderr
    // The members from here on have defaults, but the initialisers go by position: a case that
    // sets a record must also spell out the text and the arguments before it.
    std::string news = "Hello\r\n";
    std::vector<std::string> args = {"NEWS.TXT"};
    // Left empty, it also means that the run must succeed: the expected exit code is derived from
    // it.
    std::string record = {};  // the log's last record, where one is made
  };
  // Starts after the file name, since the message repeats the name as it was typed, here
  // "news.txt" in lower case.
  const std::string utf8_hint =
      " looks like UTF-8; set CHARSET=UTF-8 in QUILLPOD.CFG, or "
      "CHARSET=CP437 to keep the bytes as they are\n";
  const std::vector<Case> cases = {
      {"a misspelt CHARSET", kBase + "CHARSTE=UTF-8\r\n", kBase,
       "quillpod: QUILLPOD.CFG:4: unknown key CHARSTE (did you mean "
       "CHARSET?)\n"},
      {"misspelt WRAP and SYSOP beside the real ones",
       kBase + "WARP=79\r\nSYSOPP=Zoe\r\n", kBase,
       "quillpod: QUILLPOD.CFG:4: unknown key WARP (did you mean WRAP?)\n"
       "quillpod: QUILLPOD.CFG:5: unknown key SYSOPP (did you mean SYSOP?)\n"},
      {"an unknown key close to none", ";\r\n" + kBase + "COLOUR=blue\r\n",
       kBase, "quillpod: QUILLPOD.CFG:5: unknown key COLOUR\n"},
      {"a missing key and the unknown key meant",
       "PELGAR=BOARD\r\nBBSID=Main\r\nSYSOPP=Zoe\r\n",
       "PELGAR=BOARD\r\nBBSID=Main\r\n",
       "quillpod: QUILLPOD.CFG:3: unknown key SYSOPP (did you mean SYSOP?)\n"
       "quillpod: QUILLPOD.CFG: SYSOP is not defined (line 3 sets SYSOPP, an "
       "unknown key)\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "SYSOP is not defined in QUILLPOD.CFG"},
      {"a line that is not KEY=value",
       "PELGAR=BOARD\r\nBBSID=Main\r\n# the sysop\r\nSYSOP=Al\r\n",
       "# the sysop\r\n" + kBase,
       "quillpod: QUILLPOD.CFG:3: a line that is neither a \";\" comment nor "
       "KEY=value (error 5 at address 204)\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "Error 5 at address 204 "},
      {"a CHARSET value with a trailing blank",
       kBase + "CHARSET=LATIN1 \r\n",
       "CHARSET=LATIN1 \r\n" + kBase,
       "quillpod: QUILLPOD.CFG:4: CHARSET=\"LATIN1 \" is not known (CP437 or "
       "UTF-8)\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "CHARSET=LATIN1  is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
      {"a WRAP value with a control byte: \"?\" in the log",
       kBase + "WRAP=8\x1B"
               "1\r\n",
       "WRAP=8\x1B"
       "1\r\n" +
           kBase,
       "quillpod: QUILLPOD.CFG:4: WRAP=\"8\xE2\x86\x90"
       "1\" is not a width from 20 to 80\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "WRAP=\"8?1\" is not a width from 20 to 80 in QUILLPOD.CFG"},
      {"a UTF-8 text without CHARSET, named as the sysop typed it",
       kBase,
       kBase + "CHARSET=CP437\r\n",
       "quillpod: news.txt" + utf8_hint,
       "Caf\xC3\xA9 \xE2\x80\x9Cnews\xE2\x80\x9D\r\n",
       {"news.txt"}},
      {"a code page 437 text is not taken for UTF-8", kBase,
       kBase + "CHARSET=CP437\r\n", "", "\xC9\xCD\xBB Caf\x82\r\n"},
      {"a valid pair by chance, then code page 437", kBase,
       kBase + "CHARSET=CP437\r\n", "", "\xC9\xBB\r\n\xC9\xCD\xBB\r\n"},
      {"a UTF-8 text with its byte-order mark is read as UTF-8", kBase,
       kBase + "CHARSET=UTF-8\r\n", "",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    const BoardRun run = RunBoard(c.config, c.news, c.args);
    const BoardRun twin = RunBoard(c.twin, c.news, c.args);
    // The whole text must match, so an empty expectation demands silence and a second, unexpected
    // message fails the case.
    EXPECT_EQ(run.process.errors, c.errors) << c.name;
    EXPECT_EQ(run.process.exit_code, twin.process.exit_code) << c.name;
    // Equality with the twin would also hold if both runs went wrong alike; this pins the code
    // itself.
    EXPECT_EQ(run.process.exit_code, c.record.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(MaskDateAndTime(run.process.output),
              MaskDateAndTime(twin.process.output))
        << c.name;
    EXPECT_EQ(run.newsletter, twin.newsletter) << c.name;
    EXPECT_EQ(run.log, twin.log) << c.name;
    // Likewise the twin shows only that the logs agree, not that the right record was made. In the
    // LATIN1 case the two blanks after the value are the value's own trailing blank and the one
    // before "is".
    if (!c.record.empty()) {
      EXPECT_TRUE(run.log.ends_with("<date>  <time>    " + c.record + "\r\n"))
          << c.name << "\n"
          << run.log;
    }
  }
}

// A text or QUILLPOD.CFG the existence test finds no file to read in: its
// stderr line names the host path looked at and what is there instead;
// the screen is the one of the file simply missing, and nothing is logged
// or written.
TEST(MessagesTest, EachMissingFileSaysWhatIsThere) {
  struct Case {
    const char* name;
    // This file is removed first, whatever the case; `make` then puts the wrong thing in its
    // place, or nothing.
    const char* file;  // the file made wrong: NEWS.TXT or QUILLPOD.CFG
    std::function<void(const std::string&)> make;  // at the file's path
    std::string errors;                            // the whole of stderr
    std::vector<std::string> args = {"NEWS.TXT"};
  };
  // The common start of the messages: the DOS name, the host path in brackets and the consequence.
  // Each case adds the reason.
  const std::string no_input =
      "quillpod: NEWS.TXT (<board>/NEWS.TXT): cannot generate BBSNEWS.BBS "
      "without the input file: ";
  const std::string no_config =
      "quillpod: QUILLPOD.CFG (<board>/QUILLPOD.CFG): cannot generate "
      "BBSNEWS.BBS without the configuration file: ";
  // A plain open of a FIFO for reading waits for a writer, and none comes here, so a program that
  // tried it would hang the test. A failed ASSERT in these lambdas leaves the lambda only; the
  // case still runs on.
  const auto fifo = [](const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  // Nothing creates GONE, so the link itself exists while following it finds no file.
  const auto broken_link = [](const std::string& path) {
    ASSERT_EQ(::symlink("GONE", path.c_str()), 0);
  };
  // A file of zero bytes counts as no input: the run must end as if it were missing, differing
  // only in the reason given.
  const auto empty = [](const std::string& path) {
    testing::WriteFile(path, "");
  };
  const auto nothing = [](const std::string&) {};
  const std::string not_plain =
      "it is a device, FIFO or socket, not a plain file\n";
  const std::string to_nothing =
      "it is a symbolic link to a file that does not exist\n";
  // In the /dev/null case NEWS.TXT is merely removed and the argument names the device; the
  // message shows the name in upper case and the host path as it is.
  const std::vector<Case> cases = {
      {"a missing text", "NEWS.TXT", nothing, no_input + "it does not exist\n"},
      {"an empty text", "NEWS.TXT", empty, no_input + "it is empty\n"},
      {"a FIFO for the text", "NEWS.TXT", fifo, no_input + not_plain},
      {"a link to nothing for the text", "NEWS.TXT", broken_link,
       no_input + to_nothing},
      {"a device for the text, named in lower case",
       "NEWS.TXT",
       nothing,
       "quillpod: /DEV/NULL (/dev/null): cannot generate BBSNEWS.BBS without "
       "the input file: " +
           not_plain,
       {"/dev/null"}},
      {"a missing QUILLPOD.CFG", "QUILLPOD.CFG", nothing,
       no_config + "it does not exist\n"},
      {"an empty QUILLPOD.CFG", "QUILLPOD.CFG", empty,
       no_config + "it is empty\n"},
      {"a FIFO for QUILLPOD.CFG", "QUILLPOD.CFG", fifo, no_config + not_plain},
      {"a link to nothing for QUILLPOD.CFG", "QUILLPOD.CFG", broken_link,
       no_config + to_nothing},
  };
  for (const Case& c : cases) {
    Board board;
    ASSERT_EQ(std::remove((board / c.file).c_str()), 0) << c.name;
    // Must come before `make`, while the file is really absent. The same board can serve for the
    // second run because a run of this kind writes nothing, which the last two checks confirm for
    // both runs.
    const ProcessResult missing = board.Run();  // the screen to show
    c.make(board / c.file);
    const ProcessResult run = board.Run(c.args);
    EXPECT_EQ(board.MaskPath(run.errors), c.errors) << c.name;
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.output, missing.output) << c.name;
    // Guards against both screens being wrong in the same way, which the comparison above would
    // let through.
    EXPECT_NE(ScreenRow(run.output, 5).find("Cannot generate BBSNEWS.BBS"),
              std::string::npos)
        << c.name;
    EXPECT_EQ(Masked(board, "QUILLPOD.ERR"), "<none>") << c.name;
    EXPECT_EQ(Masked(board, "BOARD/DISPLAY/BBSNEWS.BBS"), "<none>") << c.name;
  }
}

// Who can make a case's mistake: root may write what the modes forbid, and
// only root can give a link to another account.
enum class Maker { kAnyone, kRoot, kNotRoot };

// A file or directory the run cannot use: its stderr line names the DOS
// name, the host path tried ("<board>" for the board's directory) and what
// is wrong there; the screen, the log record and the newsletter stay the
// fixed ones of a run-time failure.
struct FileFault {
  const char* name;
  // Decides which of the three tests below runs the case.
  Maker maker;
  // Called after the configuration is written, so it may remove or replace QUILLPOD.CFG too.
  std::function<void(const Board&)> setup;
  std::string errors;  // the whole of stderr
  std::string record;  // the log's last record
  std::string config = kBase;
  // Settings as NAME=value. A relative directory is taken from the board's:
  // QUILLPOD_DRIVE_C=DRIVE_C turns C:\BBS into <board>/DRIVE_C/BBS.
  std::vector<std::string> env = {};
  std::vector<std::string> args = {"NEWS.TXT"};
};

// Fits only cases that keep PELGAR=BOARD, since the directory in both paths comes from that key;
// cases with another value spell out their message.
const std::string kNewsletterAt =
    "quillpod: BOARD\\DISPLAY\\BBSNEWS.BBS (<board>/BOARD/DISPLAY/"
    "BBSNEWS.BBS): ";

// Built once, at the first call, and shared by the three tests, so the reference stays valid until
// the program ends. The error and address closing each stderr text are the same as in the case's
// log record; change them together.
const std::vector<FileFault>& FileFaults() {
  static const std::vector<FileFault> faults = {
      {"a missing DISPLAY directory", Maker::kAnyone,
       [](const Board& b) {
         // rmdir removes only an empty directory, so its success also shows that the new board
         // holds no newsletter yet.
         ASSERT_EQ(::rmdir((b / "BOARD/DISPLAY").c_str()), 0);
       },
       kNewsletterAt + "the directory <board>/BOARD/DISPLAY does not exist "
                       "(error 76 at address 107)\n",
       "Error 76 at address 107 "},
      {"a missing board directory", Maker::kAnyone, [](const Board&) {},
       "quillpod: NOWHERE\\DISPLAY\\BBSNEWS.BBS (<board>/NOWHERE/DISPLAY/"
       "BBSNEWS.BBS): the directory <board>/NOWHERE does not exist (error 76 "
       "at address 107)\n",
       "Error 76 at address 107 ", "PELGAR=NOWHERE\r\nBBSID=M\r\nSYSOP=A\r\n"},
      {"a drive without its variable", Maker::kAnyone, [](const Board&) {},
       "quillpod: C:\\BBS\\DISPLAY\\BBSNEWS.BBS: drive C: is not mapped: set "
       "QUILLPOD_DRIVE_C to the directory that stands for C: (error 68 at "
       "address 107)\n",
       "Error 68 at address 107 ", "PELGAR=C:\\BBS\r\nBBSID=M\r\nSYSOP=A\r\n"},
      {"a drive mapped to a missing directory",
       Maker::kAnyone,
       [](const Board&) {},
       "quillpod: C:\\BBS\\DISPLAY\\BBSNEWS.BBS (<board>/DRIVE_C/BBS/DISPLAY/"
       "BBSNEWS.BBS): the directory <board>/DRIVE_C does not exist (error 76 "
       "at address 107)\n",
       "Error 76 at address 107 ",
       "PELGAR=C:\\BBS\r\nBBSID=M\r\nSYSOP=A\r\n",
       {"QUILLPOD_DRIVE_C=DRIVE_C"}},
      {"a directory where the newsletter goes", Maker::kAnyone,
       [](const Board& b) {
         testing::MakeDirectory(b / "BOARD/DISPLAY/BBSNEWS.BBS");
       },
       kNewsletterAt + "access denied: <board>/BOARD/DISPLAY/BBSNEWS.BBS is "
                       "a directory, not a file (error 75 at address 107)\n",
       "Error 75 at address 107 "},
      {"a FIFO where the newsletter goes", Maker::kAnyone,
       [](const Board& b) {
         // As with the text, a plain open would block, here for want of a reader; the run must
         // turn the FIFO down instead.
         ASSERT_EQ(::mkfifo((b / "BOARD/DISPLAY/BBSNEWS.BBS").c_str(), 0600),
                   0);
       },
       kNewsletterAt + "access denied: <board>/BOARD/DISPLAY/BBSNEWS.BBS is "
                       "a device, FIFO or socket, not a plain file (error 75 "
                       "at address 107)\n",
       "Error 75 at address 107 "},
      {"a link of another account where the newsletter goes", Maker::kRoot,
       [](const Board& b) {
         const std::string link = b / "BOARD/DISPLAY/BBSNEWS.BBS";
         ASSERT_EQ(::symlink("ELSEWHERE", link.c_str()), 0);
         // lchown changes the owner of the link itself. chown would follow the link to ELSEWHERE,
         // which does not exist, and fail.
         ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
       },
       kNewsletterAt + "access denied: <board>/BOARD/DISPLAY/BBSNEWS.BBS is "
                       "a symbolic link of another account (error 75 at "
                       "address 107)\n",
       "Error 75 at address 107 "},
      {"a read-only newsletter", Maker::kNotRoot,
       [](const Board& b) {
         const std::string file = b / "BOARD/DISPLAY/BBSNEWS.BBS";
         // Written before the mode is taken away, as afterwards this account could not write it
         // either.
         testing::WriteFile(file, "Old issue\r\n");
         ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
       },
       kNewsletterAt + "access denied: the file is read-only (error 75 at "
                       "address 107)\n",
       "Error 75 at address 107 "},
      {"a DISPLAY directory that may not be written", Maker::kNotRoot,
       [](const Board& b) {
         // Mode 0555 still allows listing and searching, so names are found but no new file can be
         // created.
         ASSERT_EQ(::chmod((b / "BOARD/DISPLAY").c_str(), 0555), 0);
       },
       kNewsletterAt + "access denied: the directory <board>/BOARD/DISPLAY "
                       "may not be written (error 75 at address 107)\n",
       "Error 75 at address 107 "},
      {"a board directory that may not be searched", Maker::kNotRoot,
       [](const Board& b) {
         // Mode 0600 lacks the search bit: BOARD itself can be found, but nothing below it can be
         // reached.
         ASSERT_EQ(::chmod((b / "BOARD").c_str(), 0600), 0);
       },
       kNewsletterAt + "access denied: the directory <board>/BOARD may not be "
                       "searched (error 75 at address 107)\n",
       "Error 75 at address 107 "},
      {"a text in a directory that does not exist",
       Maker::kAnyone,
       [](const Board&) {},
       "quillpod: NOWHERE\\NEWS.TXT (<board>/NOWHERE/NEWS.TXT): the "
       "directory <board>/NOWHERE does not exist (error 76 at address 102)\n",
       "Error 76 at address 102 ",
       kBase,
       {},
       {"nowhere\\news.txt"}},
      {"a directory where QUILLPOD.CFG should be", Maker::kAnyone,
       [](const Board& b) {
         ASSERT_EQ(std::remove((b / "QUILLPOD.CFG").c_str()), 0);
         testing::MakeDirectory(b / "QUILLPOD.CFG");
       },
       "quillpod: QUILLPOD.CFG (<board>/QUILLPOD.CFG): access denied: "
       "<board>/QUILLPOD.CFG is a directory, not a file (error 75 at address "
       "103)\n",
       "Error 75 at address 103 "},
      {"a symbolic link loop for QUILLPOD.CFG", Maker::kAnyone,
       [](const Board& b) {
         ASSERT_EQ(std::remove((b / "QUILLPOD.CFG").c_str()), 0);
         // The link names itself, so following it never arrives at a file; the system gives up
         // with a loop error, which is expected as error 76.
         ASSERT_EQ(::symlink("QUILLPOD.CFG", (b / "QUILLPOD.CFG").c_str()), 0);
       },
       "quillpod: QUILLPOD.CFG (<board>/QUILLPOD.CFG): a symbolic link loop "
       "on the way to <board>/QUILLPOD.CFG (error 76 at address 103)\n",
       "Error 76 at address 103 "},
      {"a text that may not be read", Maker::kNotRoot,
       [](const Board& b) {
         // Mode 0200 leaves the owner writing but not reading, so the file is there and not empty,
         // and yet cannot be read.
         ASSERT_EQ(::chmod((b / "NEWS.TXT").c_str(), 0200), 0);
       },
       "quillpod: NEWS.TXT (<board>/NEWS.TXT): access denied: the file may "
       "not be read (error 75 at address 105)\n",
       "Error 75 at address 105 "},
  };
  return faults;
}

// Runs the cases of one maker, each on a new board: configuration, then the fault, then the run.
// Modes are restored before anything is read back, since the mode faults would also keep the test
// from reading the log or the text.
void ExpectFileFaultsOf(Maker maker) {
  for (const FileFault& c : FileFaults()) {
    if (c.maker != maker) continue;
    Board board;
    board.WriteConfig(c.config);
    c.setup(board);
    const ProcessResult run = board.Run(c.args, c.env);
    // Modes given back, so that the text is read and the board cleaned up.
    ::chmod((board / "BOARD").c_str(), 0755);
    ::chmod((board / "BOARD/DISPLAY").c_str(), 0755);
    ::chmod((board / "NEWS.TXT").c_str(), 0644);
    EXPECT_EQ(board.MaskPath(run.errors), c.errors) << c.name;
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(ScreenRow(run.output, 8), "QUILLPOD has exited with an error.")
        << c.name;
    EXPECT_EQ(ScreenRow(run.output, 9),
              "Please check your setup or contact the author for help.")
        << c.name;
    const std::string log = Masked(board, "QUILLPOD.ERR");
    EXPECT_TRUE(log.ends_with("<date>  <time>    " + c.record + "\r\n"))
        << c.name << "\n"
        << log;
    // A failed run must leave the sysop's text untouched; "Hello" is what a default board holds.
    EXPECT_EQ(testing::ReadFile(board / "NEWS.TXT"), "Hello\r\n") << c.name;
  }
}

// These cases work under any account. Of the next two tests one is always skipped, as their
// conditions are opposites, so covering the whole table takes one run as root and one as another
// user.
TEST(MessagesTest, EachFileFaultNamesTheHostPathAndWhatIsWrong) {
  ExpectFileFaultsOf(Maker::kAnyone);
}

TEST(MessagesTest, EachFileFaultOnlyRootCanMakeIsNamed) {
  // The effective user is asked for, since that is the one the system checks when a link is given
  // away or a mode is applied.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a link to another account";
  }
  ExpectFileFaultsOf(Maker::kRoot);
}

TEST(MessagesTest, EachFileFaultOfModesIsNamed) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads, writes and searches whatever the modes say";
  }
  ExpectFileFaultsOf(Maker::kNotRoot);
}

// --quiet: no screen at all, and otherwise the very run without it.
TEST(MessagesTest, QuietShowsNoScreenAndChangesNothingElse) {
  struct Case {
    const char* name;
    std::string config;
    std::string news;
    int exit_code;
  };
  // An empty text or configuration stands for a missing one, because a file of zero bytes is
  // treated as no input. WRAP=81 is one past the widest value allowed, 80.
  const std::vector<Case> cases = {
      {"a newsletter written", kBase, "Hello\r\n", 0},
      {"a missing text", kBase, "", 1},
      {"a missing QUILLPOD.CFG", "", "Hello\r\n", 1},
      {"a missing key", "PELGAR=BOARD\r\nBBSID=Main\r\n", "Hello\r\n", 1},
      {"a value that cannot be used", kBase + "WRAP=81\r\n", "Hello\r\n", 1},
      {"a run-time failure", "PELGAR=NOWHERE\r\nBBSID=M\r\nSYSOP=A\r\n",
       "Hello\r\n", 1},
  };
  for (const Case& c : cases) {
    // One loud run serves as the reference for both spellings of the option.
    const BoardRun loud = RunBoard(c.config, c.news, {"NEWS.TXT"});
    for (const char* option : {"-q", "--quiet"}) {
      const BoardRun quiet = RunBoard(c.config, c.news, {option, "NEWS.TXT"});
      EXPECT_EQ(quiet.process.exit_code, c.exit_code) << c.name << option;
      EXPECT_EQ(loud.process.exit_code, c.exit_code) << c.name;
      EXPECT_EQ(quiet.process.output, "") << c.name << option;
      // Without this, a program that never drew a screen would pass the check above.
      EXPECT_FALSE(loud.process.output.empty()) << c.name;
      EXPECT_EQ(quiet.process.errors, loud.process.errors) << c.name << option;
      EXPECT_EQ(quiet.newsletter, loud.newsletter) << c.name << option;
      EXPECT_EQ(quiet.log, loud.log) << c.name << option;
      // With the screen gone, stderr is where the caller learns of a failure, so it must not be
      // empty. Equality with the loud run would not show that.
      if (c.exit_code != 0) {
        EXPECT_FALSE(quiet.process.errors.empty()) << c.name << option;
      }
    }
  }
  // -q stands in front of the name only; alone it is a run without a name.
  const BoardRun alone = RunBoard(kBase, "Hello\r\n", {"-q"});
  EXPECT_EQ(alone.process.exit_code, 1);
  EXPECT_EQ(alone.process.output, "");
  EXPECT_NE(alone.process.errors.find("no text file given"), std::string::npos)
      << alone.process.errors;
}

}  // namespace
}  // namespace quillpod
