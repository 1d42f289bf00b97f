/*
 * Checks the screens cell by cell against a second, independently painted model. Each test drives
 * a Console on a fake device, builds an ExpectedScreen that starts from the finished title screen,
 * paints on it what the later calls should add, and compares characters and colours over the whole
 * screen. Stray output anywhere therefore fails a test, not only wrong text at the expected place.
 * Cursor position, failure addresses and break requests are checked separately, as the cells do
 * not show them.
 */
#include "app/console_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "program/program_texts.h"
#include "program/runtime_failure.h"
#include "support/fake_console_device.h"

namespace quillpod {
namespace {

constexpr Attribute kCyan{11, false, 0};
constexpr Attribute kYellow{14, false, 0};

// Spelled out here rather than taken from the code under test: 1 + 78 + 1 bytes fill the 80
// columns.
const std::string kTopBar = "\xC9" + std::string(78, '\xCD') + "\xBB";
const std::string kBottomBar = "\xC8" + std::string(78, '\xCD') + "\xBC";

// The screen a test expects, painted text by text over the blank light-cyan
// screen the title screen clears.
class ExpectedScreen {
 public:
  ExpectedScreen() {
    // Blanks carry a colour too: the title screen sets light cyan before it clears, so untouched
    // cells must compare as light cyan, not as some default.
    for (auto& row : cells_) row.fill(Cell{' ', kCyan});
  }

  // Rows and columns count from 1, as on the Console. There is no wrapping here: text must end by
  // column 80, and a test that expects a wrap paints each row with its own Put. Later calls paint
  // over earlier ones.
  ExpectedScreen& Put(int row, int column, std::string_view text,
                      Attribute colours) {
    for (char c : text) {
      // Frame bytes lie above 127 and can be negative as plain char, so they are made unsigned
      // before they go into a cell.
      cells_[row - 1][column - 1] =
          Cell{static_cast<unsigned char>(c), colours};
      ++column;
    }
    return *this;
  }

  // Only the two side cells of the middle row are painted, so text put there before or after
  // stays.
  ExpectedScreen& Frame(int top_row) {
    return Put(top_row, 1, kTopBar, kCyan)
        .Put(top_row + 1, 1, "\xBA", kCyan)
        .Put(top_row + 1, 80, "\xBA", kCyan)
        .Put(top_row + 2, 1, kBottomBar, kCyan);
  }

  // Reports the first few cells that differ.
  void ExpectMatches(const ScreenModel& screen) const {
    std::string differences;
    int count = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& want = cells_[row - 1][column - 1];
        const Cell& got = screen.At(row, column);
        // An equal cell stops at the first test and is not counted. Each differing cell raises the
        // count, but only the first five are described, which keeps the message short while the
        // total stays exact.
        if (got == want || ++count > 5) continue;
        differences += "row " + std::to_string(row) + ", column " +
                       std::to_string(column) + ": byte " +
                       std::to_string(got.character) + " colour " +
                       std::to_string(got.colours.foreground) + "/" +
                       std::to_string(got.colours.background) +
                       (got.colours.blink ? " blinking" : "") +
                       ", expected byte " + std::to_string(want.character) +
                       " colour " + std::to_string(want.colours.foreground) +
                       "/" + std::to_string(want.colours.background) + "\n";
      }
    }
    EXPECT_EQ(count, 0) << differences;
  }

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_;
};

// The title is written in full, not built from ProgramTitle and ProgramVersion, so that a change
// to either shows up as a difference.
ExpectedScreen TitleScreenAsDrawn() {
  ExpectedScreen expected;
  expected.Frame(1)
      .Put(2, 13, "Quillpod - The Pelgar Newsletter Generator - v1.00", kYellow)
      .Put(5, 27, "Reading Text Line No:", kYellow);
  return expected;
}

class ConsoleScreensTest : public testing::Test {
 protected:
  // Must stay ahead of console_, which is constructed from it.
  FakeConsoleDevice device_;
  Console console_{device_};
};

TEST_F(ConsoleScreensTest, NormalRunFinishesOnTheDocumentedScreen) {
  const std::string path = "C:\\BBS\\DISPLAY\\BBSNEWS.BBS";
  TitleScreen(console_);
  for (int line = 1; line <= 3; ++line) ProgressCounter(console_, line);
  // The same centring as in the run: the path has 26 characters, so (72 - 26) / 2 gives column 23.
  OutputLine(console_, path, (72 - static_cast<int>(path.size())) / 2);
  ClosingBox(console_);

  ExpectedScreen expected = TitleScreenAsDrawn();
  // Three counts were drawn in the same place, and only the last may remain.
  expected.Put(5, 49, "   3", kYellow)
      .Put(6, 23, "Writing C:\\BBS\\DISPLAY\\BBSNEWS.BBS", kYellow)
      .Frame(9)
      .Put(10, 11, RightsLine, kCyan);
  expected.ExpectMatches(console_.screen());
  EXPECT_EQ(console_.screen().CursorRow(), 13);
  EXPECT_EQ(console_.screen().CursorColumn(), 1);
  EXPECT_EQ(console_.screen().Colours(), (Attribute{7, false, 0}));
}

// With no call to ProgressCounter the label stands alone and columns 49-52 stay blank.
TEST_F(ConsoleScreensTest, TextWithoutLinesShowsNoCount) {
  TitleScreen(console_);
  OutputLine(console_, "B\\DISPLAY\\BBSNEWS.BBS", 25);
  ClosingBox(console_);

  ExpectedScreen expected = TitleScreenAsDrawn();
  expected.Put(6, 25, "Writing B\\DISPLAY\\BBSNEWS.BBS", kYellow)
      .Frame(9)
      .Put(10, 11, RightsLine, kCyan);
  expected.ExpectMatches(console_.screen());
}

struct CounterCase {
  std::int64_t line_count;
  const char* shown;  // from column 49
};

class ProgressCounterTest : public ConsoleScreensTest,
                            public testing::WithParamInterface<CounterCase> {};

TEST_P(ProgressCounterTest, ShowsCountFromColumn49) {
  TitleScreen(console_);
  ProgressCounter(console_, 12345678);  // a longer count before is overwritten
  ProgressCounter(console_, GetParam().line_count);
  ExpectedScreen expected = TitleScreenAsDrawn();
  // Paints both counts in the order they were written. For 5, the four characters of the new count
  // cover columns 49-52, while 45678 from the longer one stays in columns 53-57.
  expected.Put(5, 49, "%12345678", kYellow)
      .Put(5, 49, GetParam().shown, kYellow);
  expected.ExpectMatches(console_.screen());
  EXPECT_EQ(console_.screen().CursorRow(), 6);
  EXPECT_EQ(console_.screen().CursorColumn(), 1);
}

// A count beyond 32767 goes on counting: no wrap to -32768.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressCounterTest,
                         testing::Values(CounterCase{5, "   5"},
                                         CounterCase{9999, "9999"},
                                         CounterCase{10000, "%10000"},
                                         CounterCase{32768, "%32768"},
                                         CounterCase{40000, "%40000"}));

// After "Writing " the cursor is at column 9, where 72 columns are left. The 75 characters do not
// fit there but do fit a whole row, so the path moves to row 7 unbroken.
TEST_F(ConsoleScreensTest, PathTooLongForRow6StartsOnRow7) {
  const std::string path =
      "C:\\" + std::string(52, 'D') + "\\DISPLAY\\BBSNEWS.BBS";
  ASSERT_EQ(path.size(), 75u);
  TitleScreen(console_);
  OutputLine(console_, path, 1);
  ExpectedScreen expected = TitleScreenAsDrawn();
  expected.Put(6, 1, "Writing ", kYellow).Put(7, 1, path, kYellow);
  expected.ExpectMatches(console_.screen());
  EXPECT_EQ(console_.screen().CursorRow(), 8);
}

// 100 characters fit no row, so moving down would not help: 72 fill the rest of row 6 and 28 go on
// row 7.
TEST_F(ConsoleScreensTest, PathLongerThanARowWrapsFromAfterWriting) {
  const std::string path(100, 'P');
  TitleScreen(console_);
  OutputLine(console_, path, 1);
  ExpectedScreen expected = TitleScreenAsDrawn();
  expected.Put(6, 1, "Writing " + std::string(72, 'P'), kYellow)
      .Put(7, 1, std::string(28, 'P'), kYellow);
  expected.ExpectMatches(console_.screen());
}

TEST_F(ConsoleScreensTest, OutputLineOffTheRowIsError5AtItsAddress) {
  TitleScreen(console_);
  // 0 and 81 are the nearest columns outside 1-80. -5 is what the run's centring would give for a
  // path of 82 characters if it were not held at 1 or more.
  for (int column : {0, -5, 81}) {
    try {
      OutputLine(console_, "X", column);
      // Does not end the test, so the remaining columns are still tried.
      ADD_FAILURE() << "column " << column << " accepted";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.ErrorNumber, 5);
      EXPECT_EQ(failure.Address, FailureAddress::kOutputLinePlace);
    }
  }
}

TEST_F(ConsoleScreensTest, BreakStopsTheScreenAtTheNextWrite) {
  TitleScreen(console_);
  device_.set_break_pending(true);
  EXPECT_THROW(ProgressCounter(console_, 1), BreakRequest);
  // The count must not have reached the cells: the screen is still the bare title screen.
  TitleScreenAsDrawn().ExpectMatches(console_.screen());
}

}  // namespace
}  // namespace quillpod
