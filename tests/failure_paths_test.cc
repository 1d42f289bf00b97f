// End to end: every way a run fails, with its screen, its error log record
// and its exit code.  Only date, time and failure address are matched by
// pattern.
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/expected_log.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::MaskDateAndTime;
using testing::ProcessResult;
using testing::ReadFile;
using testing::ScreenRow;
using testing::WriteFile;

const std::string& kHeading = testing::kLogHeading;

// Builds one log line as it reads after MaskDateAndTime has put placeholders for the date and
// time. Descriptions of run-time errors must end in a blank, because the log has one between the
// address and the CR LF.
std::string Record(const std::string& description) {
  return "<date>  <time>    " + description + "\r\n";
}

// The log with every failure address replaced by "<address>".
std::string MaskedLog(const Board& board) {
  // The pattern takes in the blank after the number, so the replacement has to put it back. For
  // example "Error 64 at address 102 " becomes "Error 64 at address <address> ". Being static, the
  // regex is compiled once and not on each call.
  static const std::regex address(R"(at address [0-9]+ )");
  return std::regex_replace(MaskDateAndTime(board.ErrorLog()), address,
                            "at address <address> ");
}

// The two lines expected on screen rows 8 and 9 after a run-time error. A bad or undefined key
// puts its own message on row 8 instead.
const char kFatal1[] = "QUILLPOD has exited with an error.";
const char kFatal2[] =
    "Please check your setup or contact the author for help.";

// Each case spoils one file of a fresh board and runs the program under timeout. A missing file
// and an empty one give the same screen message; only the reason at the end of the stderr line
// tells them apart.
TEST(FailurePathsTest, MissingFilesBlinkAndLogNothingWithoutWaitingForAPipe) {
  struct Case {
    const char* name;
    std::function<void(Board&)> setup;
    std::string message;
    // The whole of stderr, with the board's path written as <board>, since that path is not known
    // when the table is written.
    std::string errors;
  };
  const std::string no_input =
      "Cannot generate BBSNEWS.BBS without input file!";
  const std::string no_config =
      "Cannot generate BBSNEWS.BBS without QUILLPOD.CFG file!";
  // Holds the part of the stderr line that two cases share; each case appends its own reason and
  // the line end.
  const std::string no_input_errors =
      "quillpod: NEWS.TXT (<board>/NEWS.TXT): cannot generate BBSNEWS.BBS "
      "without the input file: ";
  const std::string no_config_errors =
      "quillpod: QUILLPOD.CFG (<board>/QUILLPOD.CFG): cannot generate "
      "BBSNEWS.BBS without the configuration file: ";
  const std::vector<Case> cases = {
      {"missing text", [](Board& b) { std::remove((b / "NEWS.TXT").c_str()); },
       no_input, no_input_errors + "it does not exist\n"},
      {"empty text", [](Board& b) { WriteFile(b / "NEWS.TXT", ""); }, no_input,
       no_input_errors + "it is empty\n"},
      {"missing QUILLPOD.CFG",
       [](Board& b) { std::remove((b / "QUILLPOD.CFG").c_str()); }, no_config,
       no_config_errors + "it does not exist\n"},
      {"empty QUILLPOD.CFG", [](Board& b) { b.WriteConfig(""); }, no_config,
       no_config_errors + "it is empty\n"},
  };
  for (const Case& c : cases) {
    // A new board for each case keeps one case's missing or emptied file from deciding the result
    // of the next.
    Board board;
    c.setup(board);
    // The beep and the 3-second wait serve a person at a terminal; with
    // stdout a pipe the run ends at once.  One that waited would take 3.4 s
    // and be killed by the timeout (exit 137).
    const ProcessResult run =
        testing::RunProgram({board.path(),
                             {"-s", "KILL", "2.5", QUILLPOD_BINARY, "NEWS.TXT"},
                             {},
                             "/usr/bin/timeout",
                             testing::StderrCapture::kApart});
    // timeout passes on the exit code of a program that ends by itself, so 1 here is quillpod's
    // own.
    EXPECT_EQ(run.exit_code, 1) << c.name;
    // The message is indented by six blanks on row 5, and the empty row after it shows that
    // nothing follows on the screen there.
    EXPECT_EQ(ScreenRow(run.output, 5), std::string(6, ' ') + c.message)
        << c.name;
    EXPECT_EQ(ScreenRow(run.output, 6), "") << c.name;
    EXPECT_EQ(board.MaskPath(run.errors), c.errors) << c.name;
    // Unlike the failures in the tests below, a missing or empty input must leave no log at all.
    EXPECT_FALSE(testing::Exists(board / "QUILLPOD.ERR")) << c.name;
    EXPECT_FALSE(testing::Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"))
        << c.name;
  }
  // The empty text is left where it was, not deleted.
  Board board;
  WriteFile(board / "NEWS.TXT", "");
  board.Run();
  EXPECT_TRUE(testing::Exists(board / "NEWS.TXT"));
}

// Runs configurations that leave a required key unset and checks that the same message reaches the
// screen and the log, while stderr has wording of its own.
TEST(FailurePathsTest, UndefinedKeysInTheirOrder) {
  struct Case {
    std::string config;
    std::string key;
    // stderr, when it says more than that the key is not defined
    std::string errors = {};
  };
  // The last setting of a key counts, and an empty value counts as undefined: PELGAR=BOARD
  // followed by PELGAR= ends as if PELGAR had never been set. Blanks before a key are part of it,
  // so " SYSOP" is an unknown key and SYSOP stays undefined.
  const std::vector<Case> cases = {
      {"BBSID=Main\r\nSYSOP=Al\r\n", "PELGAR"},
      {";only comments\r\n\r\n", "PELGAR"},
      {"PELGAR=BOARD\r\nPELGAR=\r\nBBSID=Main\r\nSYSOP=Al\r\n", "PELGAR"},
      {"PELGAR=BOARD\r\nSYSOP=Al\r\n", "BBSID"},
      {"PELGAR=BOARD\r\nBBSID=Main\r\n SYSOP=Al\r\n", "SYSOP",
       "quillpod: QUILLPOD.CFG:3: unknown key \" SYSOP\" (did you mean "
       "SYSOP?)\n"
       "quillpod: QUILLPOD.CFG: SYSOP is not defined (line 3 sets \" SYSOP\", "
       "an unknown key)\n"},
      // Two missing at once: the first in the order PELGAR, BBSID, SYSOP.
      {"BBSID=Main\r\n", "PELGAR"},
      {"SYSOP=Al\r\n", "PELGAR"},
      {"PELGAR=BOARD\r\n", "BBSID"},
  };
  for (const Case& c : cases) {
    Board board;
    board.WriteConfig(c.config);
    const ProcessResult run = board.Run();
    const std::string message = c.key + " is not defined in QUILLPOD.CFG";
    EXPECT_EQ(run.exit_code, 1) << c.config;
    EXPECT_EQ(ScreenRow(run.output, 8), message);
    EXPECT_EQ(ScreenRow(run.output, 9), "Please correct and try again!");
    // Comparing the whole log proves that there is exactly one record. This kind of record has no
    // address, so only the date and time are masked.
    EXPECT_EQ(MaskedLog(board), kHeading + Record(message)) << c.config;
    // An empty errors field stands for the plain one-line message; the case with an unknown key
    // spells out both of its lines.
    EXPECT_EQ(run.errors,
              c.errors.empty()
                  ? "quillpod: QUILLPOD.CFG: " + c.key + " is not defined\n"
                  : c.errors)
        << c.config;
    EXPECT_FALSE(testing::Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"));
  }
}

TEST(FailurePathsTest, AWrapValueThatIsNoWidth) {
  struct Case {
    std::string value;
    std::string shown;                 // as the message quotes it
    // The default copies the member above, which works because members are initialised in the
    // order they are declared. Only a case whose two forms differ has to give a third value.
    std::string stderr_shown = shown;  // as stderr quotes it
  };
  // 19 and 81 lie just outside the range of 20 to 80, and blanks around a number are not trimmed.
  // The 41 sevens are cut to 12 on the screen and to 40 on stderr, each followed by "...", so the
  // value is one byte longer than stderr shows whole.
  const std::vector<Case> cases = {
      {"0", "0"},
      {"19", "19"},
      {"81", "81"},
      {"seventy", "seventy"},
      {"", ""},
      {" 79", " 79"},
      {"79 ", "79 "},
      {"-20", "-20"},
      {std::string(41, '7'), std::string(12, '7') + "...",
       std::string(40, '7') + "..."},
      // Control bytes are shown as their glyphs, never sent to a terminal.
      {"\x1B[2J", "\xE2\x86\x90[2J"},
  };
  for (const Case& c : cases) {
    // The text is given here so that the check at the end of the loop can tell that a refused run
    // left it untouched.
    Board board("Keep me\r\n");
    // WRAP stands on the fourth line of the file, which is where the ":4:" expected on stderr
    // comes from.
    board.WriteConfig(
        "PELGAR=BOARD\r\nBBSID=Main\r\nSYSOP=Al\r\nWRAP=" + c.value + "\r\n");
    const ProcessResult run = board.Run();
    const std::string message =
        "WRAP=\"" + c.shown + "\" is not a width from 20 to 80 in QUILLPOD.CFG";
    EXPECT_EQ(run.exit_code, 1) << c.value;
    EXPECT_EQ(ScreenRow(run.output, 8), message) << c.value;
    EXPECT_EQ(ScreenRow(run.output, 9), "Please correct and try again!");
    EXPECT_EQ(run.errors, "quillpod: QUILLPOD.CFG:4: WRAP=\"" + c.stderr_shown +
                              "\" is not a width from 20 to 80\n")
        << c.value;
    EXPECT_EQ(run.output.find('\x1B'), std::string::npos) << c.value;
    EXPECT_EQ(run.errors.find('\x1B'), std::string::npos) << c.value;
    EXPECT_FALSE(testing::Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"))
        << c.value;
    EXPECT_EQ(ReadFile(board / "NEWS.TXT"), "Keep me\r\n");
  }
  // The record holds the value's own bytes.
  Board board;
  board.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\nSYSOP=Al\r\nWRAP=81\r\n");
  board.Run();
  EXPECT_EQ(
      MaskedLog(board),
      kHeading +
          Record("WRAP=\"81\" is not a width from 20 to 80 in QUILLPOD.CFG"));
}

// Each case sets up one fault, runs the program and compares screen, log and stderr. The log's
// address is masked, but the stderr texts hold the exact number, so a changed failure address
// means changing this table too.
TEST(FailurePathsTest, RunTimeFailuresAreReportedAndLogged) {
  struct Case {
    const char* name;
    std::function<void(Board&)> setup;
    std::vector<std::string> args;
    int error;
    // The loop adds the leading "quillpod: " and the final line end. A case with several lines
    // must therefore write the prefix of its later lines itself.
    std::string errors;  // the stderr line
  };
  const std::string no_line =
      "a line that is neither a \";\" comment nor KEY=value";
  // Stderr names the file twice: first as the configuration spells it, with backslashes, then as
  // the path on the host.
  const std::string newsletter =
      "BOARD\\DISPLAY\\BBSNEWS.BBS (<board>/BOARD/DISPLAY/BBSNEWS.BBS): ";
  const std::vector<Case> cases = {
      {"a configuration line without =",
       [](Board& b) { b.WriteConfig("PELGAR=BOARD\r\nBBSID Main\r\n"); },
       {"NEWS.TXT"},
       5,
       "QUILLPOD.CFG:2: " + no_line + " (error 5 at address 204)"},
      {"a configuration line of one blank",
       [](Board& b) { b.WriteConfig(" \r\n"); },
       {"NEWS.TXT"},
       5,
       "QUILLPOD.CFG:1: " + no_line + " (error 5 at address 204)"},
      {"no command-line argument",
       [](Board&) {},
       {},
       64,
       "bad file name (error 64 at address 102)\n"
       "quillpod: no text file given: usage: quillpod [-q] TEXTFILE\n"
       "Try 'quillpod --help'."},
      {"a wildcard in the name",
       [](Board&) {},
       {"NEWS.*"},
       64,
       "NEWS.*: bad file name (error 64 at address 102)"},
      {"a missing DISPLAY directory",
       [](Board& b) { ::rmdir((b / "BOARD/DISPLAY").c_str()); },
       {"NEWS.TXT"},
       76,
       newsletter +
           "the directory <board>/BOARD/DISPLAY does not exist (error 76 at "
           "address 107)"},
      {"a DISPLAY that is a file",
       [](Board& b) {
         ::rmdir((b / "BOARD/DISPLAY").c_str());
         // The directory has to be removed first, since a file cannot be created under a name that
         // a directory still holds.
         WriteFile(b / "BOARD/DISPLAY", "x");
       },
       {"NEWS.TXT"},
       76,
       newsletter +
           "<board>/BOARD/DISPLAY is not a directory (error 76 at address "
           "107)"},
      {"an output that is a directory",
       [](Board& b) {
         testing::MakeDirectory(b / "BOARD/DISPLAY/BBSNEWS.BBS");
       },
       {"NEWS.TXT"},
       75,
       newsletter +
           "access denied: <board>/BOARD/DISPLAY/BBSNEWS.BBS is a directory, "
           "not a file (error 75 at address 107)"},
      {"a text that is a directory",
       [](Board& b) { testing::MakeDirectory(b / "DIR.TXT"); },
       {"DIR.TXT"},
       75,
       "DIR.TXT (<board>/DIR.TXT): access denied: <board>/DIR.TXT is a "
       "directory, not a file (error 75 at address 102)"},
      // Only regular files are written; a full disk is in signals_test.cc
      // (a file-size limit) and injected_faults_test.cc (ENOSPC).
      {"a device where the newsletter goes",
       [](Board& b) {
         // ASSERT_EQ returns from the function it stands in, which must return void; here that is
         // the lambda and not the test body.
         ASSERT_EQ(
             ::symlink("/dev/full", (b / "BOARD/DISPLAY/BBSNEWS.BBS").c_str()),
             0);
       },
       {"NEWS.TXT"},
       75,
       newsletter +
           "access denied: <board>/BOARD/DISPLAY/BBSNEWS.BBS is a device, "
           "FIFO or socket, not a plain file (error 75 at address 107)"},
      {"the text named as its own newsletter",
       [](Board& b) {
         // The argument names this same file in lower case and with backslashes, so the program
         // must see that input and output are one file despite the spelling. It reports error 70.
         WriteFile(b / "BOARD/DISPLAY/BBSNEWS.BBS", "Old issue\r\n");
       },
       {"board\\display\\bbsnews.bbs"},
       70,
       newsletter +
           "permission denied: write-protected, locked or in use (error 70 at "
           "address 107)"},
      {"an unmapped drive",
       [](Board& b) {
         // No directory stands for Q:, so there is no host path to show, and the expected line has
         // none in parentheses.
         b.WriteConfig("PELGAR=Q:\\BBS\r\nBBSID=M\r\nSYSOP=A\r\n");
       },
       {"NEWS.TXT"},
       68,
       "Q:\\BBS\\DISPLAY\\BBSNEWS.BBS: drive Q: is not mapped: set "
       "QUILLPOD_DRIVE_Q to the directory that stands for Q: (error 68 at "
       "address 107)"},
      {"a trailing blank after the board directory",
       [](Board& b) {
         // The blank belongs to the value, so the directory looked for is "BOARD " and not BOARD.
         // That is why two blanks stand before "does not exist" in the expected text.
         b.WriteConfig("PELGAR=BOARD \r\nBBSID=M\r\nSYSOP=A\r\n");
       },
       {"NEWS.TXT"},
       76,
       "BOARD \\DISPLAY\\BBSNEWS.BBS (<board>/BOARD /DISPLAY/BBSNEWS.BBS): "
       "the directory <board>/BOARD  does not exist (error 76 at address "
       "107)"},
      {"a # comment",
       [](Board& b) {
         b.WriteConfig("# The board\r\nPELGAR=BOARD\r\nBBSID=M\r\nSYSOP=A\r\n");
       },
       {"NEWS.TXT"},
       5,
       "QUILLPOD.CFG:1: " + no_line + " (error 5 at address 204)"},
      {"a text line over 32750 bytes",
       [](Board& b) { WriteFile(b / "LONG.TXT", std::string(32751, 'x')); },
       {"long.txt"},
       15,
       "LONG.TXT (<board>/LONG.TXT): line or name too long: over 32750 bytes "
       "(error 15 at "
       "address 109)"},
      {"control bytes in the name are shown as their pictures",
       [](Board&) {},
       {"A\x1b[2J\x07*"},
       64,
       "A\u2190[2J\u2022*: bad file name (error 64 at address 102)"},
  };
  for (const Case& c : cases) {
    Board board("Keep me\r\n");
    c.setup(board);
    const ProcessResult run = board.Run(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(ScreenRow(run.output, 8), kFatal1) << c.name;
    EXPECT_EQ(ScreenRow(run.output, 9), kFatal2) << c.name;
    // The board starts without a log, so heading plus one record is the whole file; a second
    // record would fail the comparison.
    EXPECT_EQ(MaskedLog(board),
              kHeading + Record("Error " + std::to_string(c.error) +
                                " at address <address> "))
        << c.name;
    EXPECT_EQ(board.MaskPath(run.errors), "quillpod: " + c.errors + "\n")
        << c.name;
    EXPECT_EQ(ReadFile(board / "NEWS.TXT"), "Keep me\r\n") << c.name;
  }
  // The text that was to be its own newsletter is still the sysop's text.
  Board board;
  // The loop above checks only NEWS.TXT, so this board repeats the case with the name in capitals
  // and looks at the file that was both input and output.
  WriteFile(board / "BOARD/DISPLAY/BBSNEWS.BBS", "Old issue\r\n");
  board.Run({"BOARD\\DISPLAY\\BBSNEWS.BBS"});
  EXPECT_EQ(board.Newsletter(), "Old issue\r\n");
}

TEST(FailurePathsTest, DistinctPlacesLogDistinctAddresses) {
  Board no_argument, no_display;
  ::rmdir((no_display / "BOARD/DISPLAY").c_str());
  // The empty list runs the program with no argument at all, which fails at a different place than
  // the missing directory on the other board.
  no_argument.Run({});
  no_display.Run();
  // The group captures the number alone, and the "$" ties the match to the record at the end of
  // the log.
  static const std::regex address(R"(at address ([0-9]+) \r\n$)");
  std::smatch first, second;
  // The logs are kept in named strings because the smatch objects hold iterators into them, which
  // must stay valid until the numbers are compared.
  const std::string log1 = no_argument.ErrorLog(), log2 = no_display.ErrorLog();
  ASSERT_TRUE(std::regex_search(log1, first, address));
  ASSERT_TRUE(std::regex_search(log2, second, address));
  EXPECT_NE(first[1], second[1]);
  // The same place gives the same number every time.
  Board again;
  again.Run({});
  // Only date and time are masked here, so the address itself takes part in the comparison.
  EXPECT_EQ(MaskDateAndTime(again.ErrorLog()), MaskDateAndTime(log1));
}

TEST(FailurePathsTest, TheLogGrowsByOneRecordPerFailure) {
  struct Case {
    const char* name;
    // Empty means that no log file is written before the run; an existing but empty log is tested
    // on its own further down.
    std::string before;
    std::string after;  // masked
  };
  // The runs in this test have no argument, so each one adds a record of error 64.
  const std::string record = Record("Error 64 at address <address> ");
  const std::string old_log = kHeading + "old record\r\n";
  const std::string padding(300, 'p');
  // A byte 26 at the end of the log is overwritten by the new record. In the last case 300 bytes
  // follow it, more than the 256 searched, so it stays as text, and no heading is added because
  // the file is not empty.
  const std::vector<Case> cases = {
      {"no log yet", "", kHeading + record},  // written as "missing"
      {"an existing log", old_log, old_log + record},
      {"a log ending in byte 26", old_log + "\x1A", old_log + record},
      // ... and its last line, not ended, is ended before the record.
      {"a byte 26 farther back than 256 bytes is text", "\x1A" + padding,
       "\x1A" + padding + "\r\n" + record},
  };
  for (const Case& c : cases) {
    Board board;
    if (!c.before.empty()) WriteFile(board / "QUILLPOD.ERR", c.before);
    board.Run({});
    EXPECT_EQ(MaskedLog(board), c.after) << c.name;
  }
  {
    // The record overwrites the mark and the bytes after it, as far as it
    // reaches; the rest stays.
    Board board;
    WriteFile(board / "QUILLPOD.ERR", old_log + "\x1A" + std::string(100, 'z'));
    board.Run({});
    const std::string log = board.ErrorLog();
    // The search starts where the old log ended, so it finds the CR LF of the new record; adding 2
    // steps past it.
    const std::size_t record_end = log.find("\r\n", old_log.size()) + 2;
    // The file keeps its length: one byte for the mark and 100 for the z's after the old log. The
    // record is written over them and the file is not cut behind it.
    EXPECT_EQ(log.size(), old_log.size() + 101);
    // Masking changes the length of the record, so the masked log serves only to compare its
    // beginning. The leftover z's are checked in the unmasked log, where record_end is a valid
    // position.
    EXPECT_EQ(MaskedLog(board).substr(0, old_log.size() + record.size()),
              old_log + record);
    EXPECT_EQ(log.substr(record_end),
              std::string(log.size() - record_end, 'z'));
  }
  // An empty log is as good as none: it gets the heading.
  Board board;
  WriteFile(board / "QUILLPOD.ERR", "");
  board.Run({});
  EXPECT_EQ(MaskedLog(board), kHeading + record);
  // A second failure appends without a second heading.
  board.Run({});
  EXPECT_EQ(MaskedLog(board), kHeading + record + record);
}

// Both cases fail for a reason of their own and then fail again on writing the log, so the screen
// must end with the second failure, error 75.
TEST(FailurePathsTest, ALogThatCannotBeWrittenIsReportedOnOneLine) {
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"a run-time failure", "PELGAR=BOARD\r\nBBSID=M\r\nSYSOP=A\r\n", {}},
      {"an undefined key", "PELGAR=BOARD\r\nBBSID=M\r\n", {"NEWS.TXT"}},
  };
  for (const Case& c : cases) {
    Board board;
    board.WriteConfig(c.config);
    // A directory denies writing even to root.
    testing::MakeDirectory(board / "QUILLPOD.ERR");
    const ProcessResult run = board.Run(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    // Written over whatever stood there (a longer key message shows its
    // end).
    EXPECT_EQ(ScreenRow(run.output, 8).rfind(kFatal1, 0), 0u) << c.name;
    EXPECT_EQ(ScreenRow(run.output, 9), kFatal2) << c.name;
    EXPECT_EQ(ScreenRow(run.output, 10), "") << c.name;
    // The whole row must match. The number is the error of the log file, and it stands on the
    // screen because it could not be recorded.
    EXPECT_TRUE(std::regex_match(ScreenRow(run.output, 11),
                                 std::regex("Error 75 at pgm-ctr: [0-9]+")))
        << c.name << ": " << ScreenRow(run.output, 11);
    // stderr tells what failed first, then why it is not in the log.
    EXPECT_TRUE(std::regex_search(
        board.MaskPath(run.errors),
        std::regex("\nquillpod: the error above was not logged: QUILLPOD.ERR "
                   "\\(<board>/QUILLPOD.ERR\\): access denied: "
                   "<board>/QUILLPOD.ERR is a directory, not a file \\(error "
                   "75 at address [0-9]+\\)\n")))
        << c.name << ": " << run.errors;
  }
}

}  // namespace
}  // namespace quillpod
