// End to end: what another account, or another run, may leave where the
// newsletter and the error log are written: symbolic links, FIFOs, a lock,
// and names longer than 255 characters.  Each run must end in its
// documented path and leave every file it was not meant to write as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::Exists;
using testing::ProcessResult;
using testing::ReadFile;
using testing::ScreenRow;
using testing::WriteFile;

// An account that is not the one running the tests.
constexpr uid_t kOtherUserId = 54321;
constexpr char kNewsletter[] = "BOARD/DISPLAY/BBSNEWS.BBS";
constexpr char kOtherFile[] = "ELSEWHERE/SYSTEM.DAT";
constexpr char kOtherFileText[] = "not the board's to write\r\n";

bool IsSymlink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A symbolic link at `at` to `target`, owned by `owner`.
void PlantLink(const std::string& target, const std::string& at, uid_t owner) {
  ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
  ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
}

// The error number of the one record a run added after the heading, or
// of the line the screen shows when the log itself could not be written;
// -1 when there is neither.
int ReportedError(const Board& board, const ProcessResult& run) {
  static const std::regex record("Error ([0-9]+) at address [0-9]+ \r\n$");
  static const std::regex shown("Error ([0-9]+) at pgm-ctr: [0-9]+");
  std::smatch match;
  const std::string log =
      IsRegularFile(board / "QUILLPOD.ERR") ? board.ErrorLog() : "";
  if (std::regex_search(log, match, record)) return std::stoi(match[1]);
  if (std::regex_search(run.output, match, shown)) return std::stoi(match[1]);
  return -1;
}

// quillpod on the board, ended after 10 seconds should it wait for ever
// (exit 124 then).
ProcessResult RunWithin10Seconds(Board& board) {
  return testing::RunProgram({board.path(),
                              {"10", QUILLPOD_BINARY, "NEWS.TXT"},
                              {},
                              "/usr/bin/timeout"});
}

enum class Owner { kOtherUser, kRunningUser };

struct LinkCase {
  const char* name;
  const char* link;  // where the link stands
  bool target_exists;
  Owner owner;
  std::function<void(Board&)> setup;  // makes the log due, where given
  int exit_code;
  int error;  // reported, or 0
};

TEST(HostileFilesTest, ALinkIsFollowedOnlyWhenItIsTheRunningUsers) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a link to another user id";
  }
  const auto undefined_key = [](Board& b) {
    b.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\n");
  };
  const std::vector<LinkCase> cases = {
      {"another user's link at BBSNEWS.BBS to an existing file",
       kNewsletter,
       true,
       Owner::kOtherUser,
       {},
       1,
       75},
      {"another user's dangling link at BBSNEWS.BBS",
       kNewsletter,
       false,
       Owner::kOtherUser,
       {},
       1,
       75},
      {"another user's link at QUILLPOD.ERR to an existing file",
       "QUILLPOD.ERR", true, Owner::kOtherUser, undefined_key, 1, 75},
      {"another user's dangling link at QUILLPOD.ERR", "QUILLPOD.ERR", false,
       Owner::kOtherUser, undefined_key, 1, 75},
      {"the sysop's own link at BBSNEWS.BBS",
       kNewsletter,
       true,
       Owner::kRunningUser,
       {},
       0,
       0},
      {"the sysop's own dangling link at BBSNEWS.BBS",
       kNewsletter,
       false,
       Owner::kRunningUser,
       {},
       0,
       0},
  };
  Board reference;
  ASSERT_EQ(reference.Run().exit_code, 0);
  const std::string newsletter =
      testing::MaskDateAndTime(reference.Newsletter());
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    testing::MakeDirectory(board / "ELSEWHERE");
    if (c.target_exists) WriteFile(board / kOtherFile, kOtherFileText);
    PlantLink(board / kOtherFile, board / c.link,
              c.owner == Owner::kOtherUser ? kOtherUserId : ::geteuid());
    if (c.setup) c.setup(board);
    if (HasFatalFailure()) return;
    const ProcessResult run = board.Run();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_TRUE(IsSymlink(board / c.link)) << "the link was replaced";
    if (c.owner == Owner::kOtherUser) {
      EXPECT_EQ(ReportedError(board, run), c.error) << run.output;
      if (c.target_exists) {
        EXPECT_EQ(ReadFile(board / kOtherFile), kOtherFileText);
      } else {
        EXPECT_FALSE(Exists(board / kOtherFile)) << "the target was created";
      }
    } else {
      EXPECT_EQ(testing::MaskDateAndTime(ReadFile(board / kOtherFile)),
                newsletter);
    }
  }
}

// A directory link on the way to BBSNEWS.BBS (DISPLAY, or the board
// directory itself) is followed as a link at the last name is: only when
// the running user or root made it.  Anyone else's is error 75, and the
// directory it names gets nothing.
TEST(HostileFilesTest,
     ADirectoryLinkOnThePathIsFollowedOnlyWhenItIsOwnOrRoots) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a link to another user id";
  }
  struct Case {
    const char* name;
    const char* link;    // replaced by a link to ELSEWHERE
    const char* target;  // where the newsletter would go through it
    uid_t owner;
    int exit_code;
  };
  const Case cases[] = {
      {"another user's link at DISPLAY", "BOARD/DISPLAY",
       "ELSEWHERE/BBSNEWS.BBS", kOtherUserId, 1},
      {"another user's link at the board directory", "BOARD",
       "ELSEWHERE/DISPLAY/BBSNEWS.BBS", kOtherUserId, 1},
      {"the sysop's own link at DISPLAY", "BOARD/DISPLAY",
       "ELSEWHERE/BBSNEWS.BBS", ::geteuid(), 0},
      {"root's link at the board directory", "BOARD",
       "ELSEWHERE/DISPLAY/BBSNEWS.BBS", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    testing::MakeDirectory(board / "ELSEWHERE/DISPLAY");
    std::filesystem::remove_all(board / c.link);
    PlantLink(board / "ELSEWHERE", board / c.link, c.owner);
    if (HasFatalFailure()) return;
    const ProcessResult run = board.Run();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    if (c.exit_code == 0) {
      EXPECT_NE(ReadFile(board / c.target).find("@X0BHello\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(ReportedError(board, run), 75) << run.output;
      EXPECT_FALSE(Exists(board / c.target)) << "written through the link";
      EXPECT_NE(run.errors.find("(error 75 at address 107)"), std::string::npos)
          << run.errors;
    }
  }
}

TEST(HostileFilesTest, AFifoIsRefusedWithoutWaitingForItsOtherEnd) {
  struct Case {
    const char* name;
    const char* fifo;
    std::function<void(Board&)> setup;  // makes the log due
  };
  const Case cases[] = {
      {"a FIFO as BBSNEWS.BBS", kNewsletter, [](Board&) {}},
      {"a FIFO as QUILLPOD.ERR", "QUILLPOD.ERR",
       [](Board& b) { b.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    ASSERT_EQ(::mkfifo((board / c.fifo).c_str(), 0666), 0);
    c.setup(board);
    const ProcessResult run = RunWithin10Seconds(board);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(ReportedError(board, run), 75) << run.output;
    struct stat info {};
    ASSERT_EQ(::lstat((board / c.fifo).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

// The other run is this test: it holds the lock on BBSNEWS.BBS as a run
// writing it would.
TEST(HostileFilesTest, ANewsletterLockedByAnotherRunIsError70AndLeftAsItIs) {
  Board board;
  WriteFile(board / kNewsletter, "Issue being written\r\n");
  const int fd = ::open((board / kNewsletter).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const ProcessResult run = board.Run();
  ::close(fd);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(ScreenRow(run.output, 8), "QUILLPOD has exited with an error.");
  EXPECT_NE(board.ErrorLog().find("Error 70 at address 107 \r\n"),
            std::string::npos)
      << board.ErrorLog();
  EXPECT_EQ(board.Newsletter(), "Issue being written\r\n");
}

// Two real runs started together, on texts long enough that they overlap:
// one writes its whole newsletter, the other fails with 70 and leaves it.
TEST(HostileFilesTest, TwoRunsAtOnceLeaveOneWholeNewsletter) {
  constexpr int kLines = 200'000;
  std::string first, second;
  for (int i = 0; i < kLines; ++i) {
    first += "First run, line " + std::to_string(i) + "\r\n";
    second += "Second run, line " + std::to_string(i) + "\r\n";
  }
  Board board;
  WriteFile(board / "FIRST.TXT", first);
  WriteFile(board / "SECOND.TXT", second);
  const ProcessResult run = testing::RunProgram(
      {board.path(),
       {"-c",
        // The second run starts once the first has written its header,
        // so that it holds the lock then: on a busy machine the two
        // would otherwise not always meet.
        "\"$0\" FIRST.TXT >/dev/null 2>&1 & a=$!; i=0; "
        "while [ ! -s BOARD/DISPLAY/BBSNEWS.BBS ] && [ $i -lt 1000000 ]; "
        "do i=$((i+1)); done; "
        "\"$0\" SECOND.TXT >/dev/null 2>&1; b=$?; wait $a; echo $? $b",
        QUILLPOD_BINARY},
       {},
       "/bin/sh"});
  ASSERT_TRUE(run.output == "0 1\n" || run.output == "1 0\n") << run.output;
  const bool first_won = run.output == "0 1\n";

  // What the winner alone makes of its text on a board of its own.
  Board alone;
  WriteFile(alone / "NEWS.TXT", first_won ? first : second);
  ASSERT_EQ(alone.Run().exit_code, 0);
  EXPECT_TRUE(testing::MaskDateAndTime(board.Newsletter()) ==
              testing::MaskDateAndTime(alone.Newsletter()))
      << "BBSNEWS.BBS is not one run's whole newsletter";
  const std::string log = board.ErrorLog();
  EXPECT_NE(log.find("Error 70 at address 107 \r\n"), std::string::npos) << log;
}

// Output paths past 255 characters go to the whole name, never to one cut
// at 255 characters.
TEST(HostileFilesTest, ALongOutputPathIsUsedWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;  // the board directory, under BOARD
  };
  const Case cases[] = {
      {"a path of 304 characters",
       {std::string(92, 'D'), std::string(92, 'E'), std::string(92, 'F')}},
      // Cut, it would name a file of its own in DISPLAY.
      {"a path of 260 characters", {std::string(234, 'P')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    std::string pelgar = "BOARD", directory = "BOARD";
    for (const std::string& part : c.parts) {
      pelgar += "\\" + part;
      directory += "/" + part;
    }
    testing::MakeDirectory(board / (directory + "/DISPLAY"));
    board.WriteConfig("PELGAR=" + pelgar + "\r\nBBSID=Main\r\nSYSOP=Al\r\n");
    const std::string whole = directory + "/DISPLAY/BBSNEWS.BBS";
    ASSERT_GE(whole.size(), 260u);
    const std::string cut = board / whole.substr(0, 255);
    WriteFile(cut, "someone else's file\r\n");

    const ProcessResult run = board.Run();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(ReadFile(board / whole).find("@X0BHello\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(cut), "someone else's file\r\n");
  }
}

// A part of a name longer than the host takes is a bad name.
TEST(HostileFilesTest, ANamePartPast255CharactersIsError64) {
  Board board;
  board.WriteConfig("PELGAR=BOARD\\" + std::string(256, 'L') +
                    "\r\nBBSID=Main\r\nSYSOP=Al\r\n");
  const ProcessResult run = board.Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(ReportedError(board, run), 64) << run.output;
  const ProcessResult long_text = board.Run({std::string(300, 'N')});
  EXPECT_EQ(long_text.exit_code, 1);
  EXPECT_EQ(ReportedError(board, long_text), 64) << long_text.output;
}

}  // namespace
}  // namespace quillpod
