// The finished screen of a normal run as a user sees it: in a real terminal
// emulator (tmux, 80 x 25) cell by cell with colours and cursor, and with
// stdout a pipe as plain text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/program_texts.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::kPaneColumns;
using testing::kPaneRows;
using testing::kTerminalColour;
using testing::PaneCell;
using testing::PaneScreen;
using testing::ProcessResult;

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) AppendUtf8(cp, out);
  return out;
}

// The screen the run must leave: a board "BOARD" with a text of 3 lines.
PaneScreen FinishedScreen(bool colour) {
  const int cyan = colour ? 11 : kTerminalColour;
  const int yellow = colour ? 14 : kTerminalColour;
  const int black = colour ? 0 : kTerminalColour;
  PaneScreen screen;
  for (auto& row : screen) row.fill(PaneCell{" ", cyan, black, false});
  const auto put = [&](int row, int column, std::u32string_view text,
                       int foreground) {
    for (char32_t cp : text) {
      screen[row - 1][column++ - 1] =
          PaneCell{Utf8(std::u32string(1, cp)), foreground, black, false};
    }
  };
  const std::u32string line(78, U'═');
  for (int top : {1, 9}) {
    put(top, 1, U"╔" + line + U"╗", cyan);
    put(top + 1, 1, U"║", cyan);
    put(top + 1, 80, U"║", cyan);
    put(top + 2, 1, U"╚" + line + U"╝", cyan);
  }
  put(2, 13, U"Quillpod - The Pelgar Newsletter Generator - v1.00", yellow);
  put(5, 27, U"Reading Text Line No:", yellow);
  put(5, 49, U"   3", yellow);
  put(6, 23, U"Writing BOARD\\DISPLAY\\BBSNEWS.BBS", yellow);
  put(10, 11, std::u32string(RightsLine.begin(), RightsLine.end()), cyan);
  return screen;
}

std::string PlainText(const PaneScreen& screen) {
  std::string text;
  std::size_t last_non_blank_end = 0;
  for (int row = 1; row <= kPaneRows; ++row) {
    const std::string line = testing::PaneRowText(screen, row);
    text += line + "\n";
    if (!line.empty()) last_non_blank_end = text.size();
  }
  text.resize(last_non_blank_end);
  return text;
}

Board ThreeLineBoard() {
  return Board("First line\r\nSecond line\r\nThird line\r\n", "Test Board",
               "Test Sysop");
}

// --- stdout a pipe ---------------------------------------------------------

TEST(PipedScreen, IsThePlainTextOfTheFinishedScreen) {
  // A TERM naming a real terminal changes nothing when stdout is no tty.
  for (const char* term : {"", "TERM=xterm-256color"}) {
    Board board = ThreeLineBoard();
    std::vector<std::string> env;
    if (*term != '\0') env.push_back(term);
    const ProcessResult run = board.Run({"NEWS.TXT"}, env);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << term;
    EXPECT_EQ(run.output, PlainText(FinishedScreen(false))) << term;
  }
}

// --- a real terminal: tmux -------------------------------------------------

std::string Describe(const PaneCell& cell) {
  return "'" + cell.glyph + "' " + std::to_string(cell.foreground) + "/" +
         std::to_string(cell.background) + (cell.blink ? " blinking" : "");
}

struct TerminalCase {
  const char* name;
  const char* environment;  // before the program on the pane's command
  bool colour;
  friend void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
  }
};

class TerminalScreenTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalScreenTest, FinishedScreenCellByCell) {
  const std::string tmux_binary = testing::TmuxPane::Binary();
  if (tmux_binary.empty()) GTEST_SKIP() << "tmux is not installed";
  Board board = ThreeLineBoard();
  const std::string done = board / "DONE";
  // After the program, "X" lands where it left the cursor, in the colours
  // it left the terminal with; sleep keeps the pane open for the capture.
  const std::string command = std::string(GetParam().environment) + " " +
                              testing::ShellQuoted(QUILLPOD_BINARY) +
                              " NEWS.TXT; printf X; touch " +
                              testing::ShellQuoted(done) + "; exec sleep 600";
  testing::TmuxPane pane(tmux_binary, "screen", board.path(), command);
  ASSERT_EQ(pane.started().exit_code, 0) << pane.started().output;
  ASSERT_TRUE(testing::WaitForFile(done)) << "the run did not end";
  const PaneScreen shown = pane.SettledScreen();

  PaneScreen expected = FinishedScreen(GetParam().colour);
  expected[12][0] = PaneCell{"X", kTerminalColour, kTerminalColour, false};
  int differences = 0;
  for (int row = 0; row < kPaneRows; ++row) {
    for (int column = 0; column < kPaneColumns; ++column) {
      if (shown[row][column] == expected[row][column] || ++differences > 5) {
        continue;
      }
      ADD_FAILURE() << "row " << row + 1 << ", column " << column + 1 << ": "
                    << Describe(shown[row][column]) << ", expected "
                    << Describe(expected[row][column]);
    }
  }
  EXPECT_EQ(differences, 0) << pane.Capture(true);
  EXPECT_EQ(pane.Cursor(), "1,12 1\n");  // just after the X on row 13
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalScreenTest,
    ::testing::Values(TerminalCase{"Colour", "env -u NO_COLOR", true},
                      TerminalCase{"NoColor", "env NO_COLOR=1", false}),
    [](const auto& test) { return std::string(test.param.name); });

// stderr on the terminal the screen is on: its lines start below the
// finished screen, whether the screen left the cursor below it (the failure
// message ends with a line end) or at the end of its last row (the one-line
// report of a log that cannot be written).
TEST(TerminalStderrTest, LinesStandBelowTheFinishedScreen) {
  const std::string tmux_binary = testing::TmuxPane::Binary();
  if (tmux_binary.empty()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    bool log_unwritable;
    int first_stderr_row;
  };
  const std::string path_not_found =
      "quillpod: BOARD\\DISPLAY\\BBSNEWS.BBS "
      "(<board>/BOARD/DISPLAY/BBSNEWS.BBS): the directory "
      "<board>/BOARD/DISPLAY does not exist (error 76 at address 107)";
  for (const Case& c : {Case{"cursor below the screen", false, 10},
                        Case{"cursor at the end of the last row", true, 12}}) {
    Board board;
    ASSERT_EQ(::rmdir((board / "BOARD/DISPLAY").c_str()), 0);
    if (c.log_unwritable) testing::MakeDirectory(board / "QUILLPOD.ERR");
    const std::string done = board / "DONE";
    const std::string command =
        "env -u NO_COLOR " + testing::ShellQuoted(QUILLPOD_BINARY) +
        " NEWS.TXT; touch " + testing::ShellQuoted(done) + "; exec sleep 600";
    testing::TmuxPane pane(tmux_binary, "stderr", board.path(), command);
    ASSERT_EQ(pane.started().exit_code, 0) << pane.started().output;
    ASSERT_TRUE(testing::WaitForFile(done)) << c.name;
    const PaneScreen shown = pane.SettledScreen();
    const std::string capture = pane.Capture(false);
    EXPECT_EQ(testing::PaneRowText(shown, 8),
              "QUILLPOD has exited with an error.")
        << c.name << "\n"
        << capture;
    EXPECT_EQ(testing::PaneRowText(shown, 9),
              "Please check your setup or contact the author for help.")
        << c.name << "\n"
        << capture;
    if (c.log_unwritable) {
      EXPECT_EQ(testing::PaneRowText(shown, 11), "Error 75 at pgm-ctr: 508")
          << c.name << "\n"
          << capture;
    }
    // The line is wider than the pane: its rows, joined, each as wide as
    // the pane (a row's trailing blanks are not told apart from the line's).
    std::string line;
    for (int row = c.first_stderr_row;
         board.MaskPath(line).size() < path_not_found.size() &&
         row < c.first_stderr_row + 8;
         ++row) {
      std::string text = testing::PaneRowText(shown, row);
      text.resize(std::max<std::size_t>(text.size(), testing::kPaneColumns),
                  ' ');
      line += text;
    }
    line = board.MaskPath(line);
    EXPECT_EQ(line.substr(0, path_not_found.size()), path_not_found)
        << c.name << "\n"
        << capture;
    // ... and the line ends there: the rest of its row is blank.
    EXPECT_EQ(line.find_first_not_of(' ', path_not_found.size()),
              std::string::npos)
        << c.name << "\n"
        << capture;
  }
}

}  // namespace
}  // namespace quillpod
