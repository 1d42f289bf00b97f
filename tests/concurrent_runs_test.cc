// End to end: many runs on one board at once, and the races between two of
// them made certain by holding one run at its lock while the other acts.
// No run may destroy another's newsletter or log record.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "console/console.h"
#include "gtest/gtest.h"
#include "support/board.h"
#include "support/expected_log.h"
#include "support/expected_newsletter.h"
#include "support/fake_console_device.h"
#include "support/fault_plan.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::MaskDateAndTime;
using testing::ProcessResult;
using testing::ReadFile;
using testing::WriteFile;

const std::string& kHeading = testing::kLogHeading;

// The lines of a log after its heading, each with its line end; the test
// fails when the heading is not the log's start.
std::vector<std::string> Records(const std::string& log) {
  EXPECT_EQ(log.substr(0, kHeading.size()), kHeading) << log;
  std::vector<std::string> records;
  std::size_t at = std::min(log.size(), kHeading.size());
  while (at < log.size()) {
    const std::size_t end = log.find("\r\n", at);
    const std::size_t next = end == std::string::npos ? log.size() : end + 2;
    records.push_back(log.substr(at, next - at));
    at = next;
  }
  return records;
}

const std::regex kWholeRecord(
    R"(\d\d-\d\d-\d{4}  \d\d:\d\d:\d\d    (Error \d+ at address \d+ |[^\r\n]* is not defined in QUILLPOD.CFG)\r\n)");

std::string NewsletterOf(int run) {
  return testing::Header(testing::BoardLine("Main", "Al")) +
         testing::Body({"Run " + std::to_string(run) + "'s news"}) +
         testing::kTrailer;
}

// kRuns runs started together, each on a text of its own (RUNn.TXT), by a
// shell that waits for them all: the exit code and stderr of each.
struct RoundResult {
  std::map<int, int> exit_codes;
  std::map<int, std::string> errors;
};

RoundResult RunAtOnce(Board& board, int runs) {
  const ProcessResult shell = testing::RunProgram(
      {board.path(),
       {"-c",
        "i=1; while [ $i -le \"$1\" ]; do "
        "( \"$0\" RUN$i.TXT >/dev/null 2>ERR$i; echo \"$i $?\" ) & "
        "i=$((i+1)); done; wait",
        QUILLPOD_BINARY, std::to_string(runs)},
       {},
       "/bin/sh"});
  RoundResult result;
  std::istringstream lines(shell.output);
  int run = 0, code = 0;
  while (lines >> run >> code) {
    result.exit_codes[run] = code;
    result.errors[run] = ReadFile(board / ("ERR" + std::to_string(run)));
  }
  EXPECT_EQ(static_cast<int>(result.exit_codes.size()), runs) << shell.output;
  return result;
}

// Fifty runs at once, round after round, on a board with no newsletter
// (and, every other round, no log): each run finishes, or fails with 70
// because another holds the newsletter; the newsletter left is one
// finished run's, byte for byte; every record of the log is a whole line,
// one for each run that could log its failure.
TEST(ConcurrentRunsTest, ManyRunsAtOnceLoseNoNewsletterAndNoRecord) {
  constexpr int kRuns = 50;
  constexpr int kRounds = 4;
  Board board;
  for (int run = 1; run <= kRuns; ++run) {
    WriteFile(board / ("RUN" + std::to_string(run) + ".TXT"),
              "Run " + std::to_string(run) + "'s news\r\n");
  }
  std::size_t records_expected = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(board / "BOARD/DISPLAY/BBSNEWS.BBS");
    if (round % 2 == 1) {
      std::filesystem::remove(board / "QUILLPOD.ERR");
      records_expected = 0;
    }
    const RoundResult result = RunAtOnce(board, kRuns);
    std::vector<std::string> finished;
    for (const auto& [run, code] : result.exit_codes) {
      const std::string& errors = result.errors.at(run);
      if (code == 0) {
        EXPECT_EQ(errors, "") << "run " << run;
        finished.push_back(NewsletterOf(run));
        continue;
      }
      EXPECT_EQ(code, 1) << "run " << run;
      EXPECT_NE(errors.find("(error 70 at address 107)\n"), std::string::npos)
          << "run " << run << ": " << errors;
      // A run that found the log locked by another says so, unlogged.
      if (errors.find("not logged") == std::string::npos) ++records_expected;
    }
    ASSERT_FALSE(finished.empty()) << "no run finished";
    const std::string newsletter = MaskDateAndTime(board.Newsletter());
    EXPECT_NE(std::find(finished.begin(), finished.end(), newsletter),
              finished.end())
        << "BBSNEWS.BBS is not one finished run's newsletter:\n"
        << newsletter;
    if (records_expected == 0) continue;
    const std::vector<std::string> records = Records(board.ErrorLog());
    EXPECT_EQ(records.size(), records_expected);
    for (const std::string& record : records) {
      EXPECT_TRUE(std::regex_match(record, kWholeRecord)) << record;
      EXPECT_NE(record.find("Error 70 at address 107 "), std::string::npos);
    }
  }
}

// quillpod run in this process, on the board, with `plan` behind its host
// calls; its exit code.
int RunInProcess(Board& board, const std::string& text) {
  FakeConsoleDevice device;
  const testing::CurrentDirectory cwd(board.path());
  Console console(device);
  return RunSequence(text, DriveMap{}, console);
}

// Where the run in this process is about to take a lock, the other run
// acts; the name of the locked file tells which lock it is.
std::string LockedName(int fd) {
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd))
      .filename();
}

// The first run made BBSNEWS.BBS; before it could lock it, a second run
// opened it, locked it and wrote its newsletter.  The first fails with 70
// and leaves the second's newsletter as it is.
TEST(ConcurrentRunsTest, ARunThatLosesTheLockLeavesTheWinnersNewsletter) {
  Board board;
  const std::string winner = "the winning run's whole newsletter\r\n";
  int other = -1;
  int exit_code = -1;
  {
    testing::FaultPlan plan;
    plan.BeforeEachLock([&](int fd) {
      if (other >= 0 || LockedName(fd) != "BBSNEWS.BBS") return;
      other = ::open((board / "BOARD/DISPLAY/BBSNEWS.BBS").c_str(),
                     O_RDWR | O_CLOEXEC);
      ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
      ASSERT_EQ(::write(other, winner.data(), winner.size()),
                static_cast<ssize_t>(winner.size()));
    });
    exit_code = RunInProcess(board, "NEWS.TXT");
  }
  ASSERT_GE(other, 0) << "the run never locked BBSNEWS.BBS";
  ::close(other);
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(board.Newsletter(), winner);
  const std::vector<std::string> records = Records(board.ErrorLog());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].ends_with(" Error 70 at address 107 \r\n"))
      << records[0];
}

// Two failing runs: while the first stands at the log's lock, the second,
// a real quillpod, writes its record (and, for a new log, the heading).
// The first then writes its record after the second's, not over it; a log
// the first made is not taken away.
TEST(ConcurrentRunsTest, ARunThatWaitedForTheLogWritesAfterTheOthersRecord) {
  struct Case {
    const char* name;
    bool log_there;
  };
  for (const Case c : {Case{"an existing log", true}, Case{"no log", false}}) {
    SCOPED_TRACE(c.name);
    Board board;
    board.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\n");  // no SYSOP
    const std::string old_record =
        "03-08-2026  21:04:12    Error 76 at "
        "address 107 \r\n";
    if (c.log_there) WriteFile(board / "QUILLPOD.ERR", kHeading + old_record);
    ProcessResult second;
    bool acted = false;
    int exit_code = -1;
    {
      testing::FaultPlan plan;
      plan.BeforeEachLock([&](int fd) {
        if (acted || LockedName(fd) != "QUILLPOD.ERR") return;
        acted = true;
        second = board.Run({"NEWS.TXT"});
      });
      exit_code = RunInProcess(board, "NEWS.TXT");
    }
    ASSERT_TRUE(acted);
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(second.exit_code, 1) << second.errors;
    const std::vector<std::string> records = Records(board.ErrorLog());
    ASSERT_EQ(records.size(), c.log_there ? 3u : 2u) << board.ErrorLog();
    for (const std::string& record : records) {
      EXPECT_TRUE(std::regex_match(record, kWholeRecord)) << record;
    }
    if (c.log_there) {
      EXPECT_EQ(records[0], old_record);
    }
  }
}

// A record cut short where the disk filled (here: the file-size limit)
// stays as it is, and the next run's record starts on a line of its own.
TEST(ConcurrentRunsTest, ARecordCutShortIsEndedBeforeTheNext) {
  constexpr std::size_t kLimit = 4 * 512;  // ulimit -f counts 512 bytes
  Board board;
  board.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\n");  // no SYSOP
  // The limit falls 19 bytes into the next record, inside its time.
  std::string log = kHeading;
  while (log.size() + 40 < kLimit - 19) {
    log += "03-08-2026  21:04:12    Error 76 at address 107 \r\n";
  }
  log += std::string(kLimit - 19 - log.size() - 2, '.') + "\r\n";
  WriteFile(board / "QUILLPOD.ERR", log);
  const ProcessResult cut = testing::RunProgram(
      {board.path(),
       {"-c", "ulimit -f 4 && exec \"$0\" NEWS.TXT", QUILLPOD_BINARY},
       {},
       "/bin/sh"});
  EXPECT_EQ(cut.exit_code, 1) << cut.output;
  const std::string after_cut = board.ErrorLog();
  ASSERT_EQ(after_cut.size(), kLimit);
  ASSERT_EQ(after_cut.substr(0, log.size()), log);
  ASSERT_TRUE(std::regex_match(after_cut.substr(log.size()),
                               std::regex(R"(\d\d-\d\d-\d{4}  \d\d:\d\d:\d)")))
      << after_cut.substr(log.size());

  ASSERT_EQ(board.Run().exit_code, 1);
  const std::string next = board.ErrorLog();
  ASSERT_EQ(next.substr(0, after_cut.size()), after_cut);
  EXPECT_TRUE(std::regex_match(
      next.substr(after_cut.size()),
      std::regex(
          "\r\n" +
          std::string(
              R"(\d\d-\d\d-\d{4}  \d\d:\d\d:\d\d    SYSOP is not defined in QUILLPOD.CFG\r\n)"))))
      << next.substr(after_cut.size());

  // A log not even the heading of could be written is not left empty.
  Board full;
  full.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\n");
  const ProcessResult no_room = testing::RunProgram(
      {full.path(),
       {"-c", "ulimit -f 0 && exec \"$0\" NEWS.TXT", QUILLPOD_BINARY},
       {},
       "/bin/sh"});
  EXPECT_EQ(no_room.exit_code, 1) << no_room.output;
  EXPECT_NE(no_room.output.find("Error 61 at pgm-ctr: 511"), std::string::npos)
      << no_room.output;
  EXPECT_FALSE(testing::Exists(full / "QUILLPOD.ERR"));
}

}  // namespace
}  // namespace quillpod
