// The run in-process, with a console that records instead of drawing: the
// colours and places of every screen, the beeps and the waits.
#include "app/run_sequence.h"

#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "program/end_program.h"
#include "support/fake_console_device.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::RowBytes;

using testing::CurrentDirectory;
using testing::MakeDirectory;
using testing::TempDir;
using testing::WriteFile;

// The fields are foreground, blink and background.
constexpr Attribute kYellow{14, false, 0};
constexpr Attribute kBlinkingWhite{15, true, 0};
constexpr Attribute kLightGrey{7, false, 0};

// Gives each test a directory of its own with a board, a valid configuration and a two-line text,
// so that an unchanged fixture runs to the end. A test then spoils one thing and looks at the
// outcome. The names in the files are relative, so they depend on cwd_ pointing at dir_.
class RunSequenceTest : public ::testing::Test {
 protected:
  RunSequenceTest() {
    MakeDirectory(dir_ / "BOARD/DISPLAY");
    WriteFile(dir_ / "QUILLPOD.CFG", "PELGAR=BOARD\nBBSID=Main\nSYSOP=Al\n");
    WriteFile(dir_ / "NEWS.TXT", "one\ntwo\n");
  }

  // The Console lives only as long as the call. What a test inspects afterwards is what device_
  // recorded, which adds up if a test runs more than once.
  int Run(std::string_view tail = "NEWS.TXT") {
    Console console(device_);
    return RunSequence(tail, DriveMap{}, console);
  }

  // Valid only after a run. RunSequence finishes the console on failures and breaks as well, so a
  // screen is there whatever the exit code.
  const ScreenModel& Screen() { return *device_.finished(); }

  // The text at a place, and that every one of its cells has `colours`.
  void ExpectText(int row, int column, const std::string& text,
                  Attribute colours) {
    // The end column is inclusive, hence the - 1: "   2" from column 49 is read from columns 49 to
    // 52.
    EXPECT_EQ(RowBytes(Screen(), row, column,
                       column + static_cast<int>(text.size()) - 1),
              text);
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(Screen().At(row, column + static_cast<int>(i)).colours, colours)
          << text << " at column " << column + i;
    }
  }

  // Must come before cwd_, which is built from its path.
  TempDir dir_;
  CurrentDirectory cwd_{dir_.path()};
  FakeConsoleDevice device_;
};

TEST_F(RunSequenceTest, AFinishedRun) {
  EXPECT_EQ(Run(), kExitFinished);
  ExpectText(5, 49, "   2", kYellow);
  // BOARD has no trailing separator, so the run adds one. The path then has 25 characters, and (72
  // - 25) / 2 rounds down to column 23.
  ExpectText(6, 23, "Writing BOARD\\DISPLAY\\BBSNEWS.BBS", kYellow);
  EXPECT_EQ(device_.bells(), 0);
  EXPECT_EQ(device_.total_slept(), std::chrono::nanoseconds::zero());
  EXPECT_EQ(Screen().Colours(), kLightGrey);
  EXPECT_EQ(device_.finishes(), 1);
}

TEST_F(RunSequenceTest, MissingFilesBlinkAndWait) {
  struct Case {
    const char* remove;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"NEWS.TXT", "Cannot generate BBSNEWS.BBS without input file!"},
      {"QUILLPOD.CFG",
       "Cannot generate BBSNEWS.BBS without QUILLPOD.CFG file!"},
  };
  for (const Case& c : cases) {
    // A new device for each case, so that bells and sleeps count from zero.
    FakeConsoleDevice device;
    std::string saved = testing::ReadFile(dir_ / c.remove);
    std::remove((dir_ / c.remove).c_str());
    Console console(device);
    EXPECT_EQ(RunSequence("NEWS.TXT", DriveMap{}, console), kExitFailed);
    const ScreenModel& screen = *device.finished();
    EXPECT_EQ(RowBytes(screen, 5, 7, 6 + static_cast<int>(c.message.size())),
              c.message);
    EXPECT_EQ(screen.At(5, 7).colours, kBlinkingWhite);
    // Together with the check above, this tests the colours of the first and last character of the
    // message only.
    EXPECT_EQ(screen.At(5, 6 + static_cast<int>(c.message.size())).colours,
              kBlinkingWhite);
    EXPECT_EQ(screen.CursorRow(), 6);
    EXPECT_EQ(screen.Colours(), kLightGrey);
    EXPECT_EQ(device.bells(), 1);
    // The beep's 8 ticks, then 55 ticks: about 0.44 s and 3.02 s.
    ASSERT_EQ(device.sleeps().size(), 2u);
    EXPECT_NEAR(std::chrono::duration<double>(device.sleeps()[0]).count(),
                8 / 18.20648193359375, 1e-6);
    EXPECT_NEAR(std::chrono::duration<double>(device.sleeps()[1]).count(),
                55 / 18.20648193359375, 1e-6);
    // The run looks for the text before the configuration. Without NEWS.TXT back in place, the
    // second case would report the missing text instead.
    WriteFile(dir_ / c.remove, saved);
  }
}

// The configuration itself is readable here, so the failure comes from the check for empty values,
// which runs before the newsletter is opened.
TEST_F(RunSequenceTest, AnUndefinedKeyInYellowFromRow8) {
  WriteFile(dir_ / "QUILLPOD.CFG", "PELGAR=BOARD\nSYSOP=Al\n");
  EXPECT_EQ(Run(), kExitFailed);
  ExpectText(8, 1, "BBSID is not defined in QUILLPOD.CFG", kYellow);
  ExpectText(9, 1, "Please correct and try again!", kYellow);
  EXPECT_EQ(Screen().CursorRow(), 10);
  EXPECT_EQ(device_.bells(), 1);
}

// This failure goes to the general handler, not to the missing-file report: steady yellow from row
// 8 instead of blinking white on row 5.
TEST_F(RunSequenceTest, ARunTimeFailureInYellowFromRow8) {
  EXPECT_EQ(Run(""), kExitFailed);
  ExpectText(8, 1, "QUILLPOD has exited with an error.", kYellow);
  ExpectText(9, 1, "Please check your setup or contact the author for help.",
             kYellow);
  EXPECT_EQ(device_.bells(), 1);
}

TEST_F(RunSequenceTest, TheHandlersOwnFailureInLightGrey) {
  // A directory in the place of the log file makes the handler fail while it is dealing with the
  // first failure. RunSequence catches that second failure too and still returns kExitFailed.
  MakeDirectory(dir_ / "QUILLPOD.ERR");
  EXPECT_EQ(Run(""), kExitFailed);
  const std::string report = "Error 75 at pgm-ctr: 508";
  ExpectText(11, 1, report, kLightGrey);
  // The line is not ended.
  EXPECT_EQ(Screen().CursorRow(), 11);
  // The report has 24 characters, so the cursor waits at column 25.
  EXPECT_EQ(Screen().CursorColumn(), 1 + static_cast<int>(report.size()));
}

// A console device that fails once, on the first screen it is shown, with
// an exception the program never raises itself.
class FailingConsoleDevice : public FakeConsoleDevice {
 public:
  explicit FailingConsoleDevice(std::function<void()> raise)
      : raise_(std::move(raise)) {}
  void Show(const ScreenModel& screen) override {
    // raise_ is emptied before the call, so the exception is thrown once. The handler draws on
    // this same device afterwards and would otherwise fail as well.
    if (raise_) std::exchange(raise_, nullptr)();
    FakeConsoleDevice::Show(screen);
  }

 private:
  std::function<void()> raise_;
};

// Covers the last two catch clauses around RunSteps: bad_alloc has an error number and address of
// its own, and everything else, even a thrown int, shares the internal error. Each must still give
// a screen, one beep and a log record.
TEST_F(RunSequenceTest, EveryOtherExceptionIsARunTimeFailure) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string record_end;
  };
  const std::vector<Case> cases = {
      {"a library's exception",
       [] { throw std::runtime_error("\x1b[2Jnot shown"); },
       "Error 51 at address 115 \r\n"},
      {"memory exhausted", [] { throw std::bad_alloc(); },
       "Error 7 at address 114 \r\n"},
      {"not even a std::exception", [] { throw 42; },
       "Error 51 at address 115 \r\n"},
  };
  for (const Case& c : cases) {
    // Removed so that the log read below can only come from this case.
    std::remove((dir_ / "QUILLPOD.ERR").c_str());
    FailingConsoleDevice device(c.raise);
    Console console(device);
    EXPECT_EQ(RunSequence("NEWS.TXT", DriveMap{}, console), kExitFailed)
        << c.name;
    // Fatal, because the next check dereferences the optional.
    ASSERT_TRUE(device.finished().has_value()) << c.name;
    EXPECT_EQ(RowBytes(*device.finished(), 8, 1, 34),
              "QUILLPOD has exited with an error.")
        << c.name;
    EXPECT_EQ(device.bells(), 1) << c.name;
    EXPECT_EQ(device.finishes(), 1) << c.name;
    const std::string log = testing::ReadFile(dir_ / "QUILLPOD.ERR");
    EXPECT_TRUE(log.ends_with(c.record_end)) << c.name << ": " << log;
    // The exception's own text must stay out of the log, which gets only the number and the
    // address.
    EXPECT_EQ(log.find("not shown"), std::string::npos) << c.name;
  }
}

TEST_F(RunSequenceTest, ABreakEndsTheRunWithNothingLogged) {
  std::string text;
  // Long enough that the break arrives while the body is still being copied.
  for (int i = 0; i < 100; ++i) text += "line\n";
  WriteFile(dir_ / "NEWS.TXT", text);
  // The title screen's writes, then a few counts.
  device_.BreakAfterPolls(12);
  EXPECT_EQ(Run(), kExitBroken);
  // A BreakRequest is rethrown past the failure handler, so no record is written.
  EXPECT_FALSE(testing::Exists(dir_ / "QUILLPOD.ERR"));
  const std::string newsletter =
      testing::ReadFile(dir_ / "BOARD/DISPLAY/BBSNEWS.BBS");
  // A body line goes to the file before its count goes to the screen, so a break at the counter
  // leaves the lines copied so far in place.
  EXPECT_NE(newsletter.find("@X0Bline\r\n"), std::string::npos);
  EXPECT_EQ(newsletter.find("@PAUSE@"), std::string::npos);
  EXPECT_EQ(device_.finishes(), 1);
}

}  // namespace
}  // namespace quillpod
