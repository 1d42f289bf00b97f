// quillpod-view on a real terminal (tmux, 80 x 25): the newsletter in its
// colours, the pauses waiting for Enter, Ctrl+C during a pause, and no
// pauses when the input is not a terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace quillpod {
namespace {

using testing::kTerminalColour;
using testing::PaneCell;
using testing::PaneRowText;
using testing::PaneScreen;
using testing::TmuxPane;

// Built by appending because "═" is several bytes in UTF-8, so the std::string(79, char)
// constructor cannot make it. The 79 columns leave the last of the pane's 80 free.
std::string Rule() {
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "═";
  return rule;
}

// Each line, the last one too, ends in CR LF, so the cursor finishes at the start of the row
// below. The row sums in the tests count that extra row.
std::string NumberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "L" + std::to_string(n) + "\r\n";
  return text;
}

// Runs quillpod-view on FILE in dir in a pane; afterwards the shell puts
// its exit status into RC and "X" where the cursor was left, then keeps
// the pane open.
class ViewTerminalTest : public ::testing::Test {
 protected:
  // environment and input go into the shell command unquoted, so they can carry assignments,
  // options, redirections or further commands. Only the file names and the program path are
  // quoted.
  void Start(const std::string& dir, const std::string& file,
             const std::string& environment = "env -u NO_COLOR",
             const std::string& input = "") {
    tmux_binary_ = TmuxPane::Binary();
    // GTEST_SKIP returns from Start alone, not from the test. Callers therefore check IsSkipped()
    // before they touch pane_, which is still empty here.
    if (tmux_binary_.empty()) GTEST_SKIP() << "tmux is not installed";
    rc_ = dir + "/RC";
    // The status goes to RC.new and is moved to RC only after the X is printed. A waiting test
    // thus never reads a half-written RC, and once RC exists the X has already been sent to the
    // pane.
    const std::string command =
        environment + " " + testing::ShellQuoted(QUILLPOD_VIEW_BINARY) + " " +
        testing::ShellQuoted(file) + input + "; echo $? >" +
        testing::ShellQuoted(rc_ + ".new") + "; printf X; mv " +
        testing::ShellQuoted(rc_ + ".new") + " " + testing::ShellQuoted(rc_) +
        "; exec sleep 600";
    pane_.emplace(tmux_binary_, "view", dir, command);
    ASSERT_EQ(pane_->started().exit_code, 0) << pane_->started().output;
  }

  // The exit status once the program has ended.
  std::string ExitStatus() {
    // On a timeout the text returned matches no status, so the caller's EXPECT_EQ fails with a
    // readable reason. A real status keeps echo's newline, hence "0\n".
    if (!testing::WaitForFile(rc_)) return "still running";
    return testing::ReadFile(rc_);
  }

  std::string tmux_binary_;
  std::string rc_;
  std::optional<TmuxPane> pane_;
};

// Rows and columns count from 1 as on a terminal, and first and last are both included; the screen
// itself is indexed from 0. EXPECT rather than ASSERT lets one run report each wrong cell.
void ExpectRow(const PaneScreen& screen, int row, int first, int last,
               int foreground, int background, const char* what) {
  for (int column = first; column <= last; ++column) {
    const PaneCell& cell = screen[row - 1][column - 1];
    EXPECT_EQ(cell.foreground, foreground)
        << what << ": row " << row << ", column " << column;
    EXPECT_EQ(cell.background, background)
        << what << ": row " << row << ", column " << column;
  }
}

struct ColourCase {
  const char* name;
  const char* environment;
  bool colour;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ViewTerminalTest.
class ViewTerminalNewsletterTest
    : public ViewTerminalTest,
      public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ViewTerminalNewsletterTest, InItsColoursUntilEnter) {
  testing::Board board("First line.\r\nSecond line.\r\n", "The Night Owl",
                       "Jane Doe");
  ASSERT_EQ(board.Run().exit_code, 0);
  Start(board.path(), "BOARD/DISPLAY/BBSNEWS.BBS", GetParam().environment);
  if (IsSkipped()) return;
  ASSERT_TRUE(pane_->WaitForText("Press Enter to continue"))
      << pane_->Capture(false);
  const PaneScreen waiting = pane_->SettledScreen();
  // Without colour, each expected foreground and background becomes the terminal's own, so the
  // same checks also prove that NO_COLOR leaves no colour behind.
  const auto colour = [&](int dos) {
    return GetParam().colour ? dos : kTerminalColour;
  };
  EXPECT_EQ(PaneRowText(waiting, 1), "");
  EXPECT_EQ(PaneRowText(waiting, 2), Rule());
  ExpectRow(waiting, 2, 1, 79, colour(15), colour(0), "rule");
  EXPECT_EQ(testing::MaskDateAndTime(PaneRowText(waiting, 3)),
            " The Night Owl Newsletter         <date>                      "
            "    Jane Doe");
  // The leading blank still has the rule's colour 15; colour 14 starts with the name in column 2.
  ExpectRow(waiting, 3, 1, 1, colour(15), colour(0), "blank before the name");
  ExpectRow(waiting, 3, 2, 78, colour(14), colour(0), "board line");
  EXPECT_EQ(PaneRowText(waiting, 5), "First line.");
  ExpectRow(waiting, 5, 1, 11, colour(11), colour(0), "text");
  EXPECT_EQ(PaneRowText(waiting, 10), Rule());
  EXPECT_EQ(PaneRowText(waiting, 11), "Press Enter to continue");
  ExpectRow(waiting, 11, 1, 23, colour(15), colour(1), "prompt");
  // RC appears only after the program has ended, so its absence shows that the program is still at
  // the prompt.
  EXPECT_FALSE(testing::Exists(rc_)) << "did not wait for Enter";

  pane_->SendKeys("Enter");
  EXPECT_EQ(ExitStatus(), "0\n");
  const PaneScreen done = pane_->SettledScreen();
  // Whole cells are compared, so a change of colour fails as well as a change of text.
  for (int row = 1; row <= 10; ++row) {
    EXPECT_EQ(done[row - 1], waiting[row - 1]) << "row " << row;
  }
  EXPECT_EQ(PaneRowText(done, 11), "") << "the prompt stays";
  EXPECT_EQ(PaneRowText(done, 12), "X");
  // The terminal is left with its own colours.
  EXPECT_EQ(done[11][0].foreground, kTerminalColour);
  // done[11][0] is row 12, column 1: the X, which the shell wrote after the program ended and so
  // in whatever colours were left set.
  EXPECT_EQ(done[11][0].background, kTerminalColour);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewTerminalNewsletterTest,
    ::testing::Values(ColourCase{"Colour", "env -u NO_COLOR", true},
                      ColourCase{"NoColor", "env NO_COLOR=1", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ViewTerminalTest, MorePauseAfter24Lines) {
  testing::TempDir dir;
  testing::WriteFile(dir / "MORE.BBS", "@MOREON@" + NumberedLines(40));
  Start(dir.path(), "MORE.BBS");
  if (IsSkipped()) return;
  ASSERT_TRUE(pane_->WaitForText("-- More -- Press Enter"))
      << pane_->Capture(false);
  const PaneScreen waiting = pane_->SettledScreen();
  // The 24 lines fill rows 1 to 24 and leave the bottom row for the prompt.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(PaneRowText(waiting, row), "L" + std::to_string(row));
  }
  EXPECT_EQ(PaneRowText(waiting, 25), "-- More -- Press Enter");
  EXPECT_FALSE(testing::Exists(rc_)) << "did not wait for Enter";

  pane_->SendKeys("Enter");
  EXPECT_EQ(ExitStatus(), "0\n");
  const PaneScreen done = pane_->SettledScreen();
  for (int row = 1; row <= 24; ++row) {
    // 40 lines plus the cursor's row make 41 rows, so 16 have scrolled off the 25-row pane: row 1
    // shows L17 and row 24 shows L40. One Enter is enough, as fewer than 24 lines were left.
    EXPECT_EQ(PaneRowText(done, row), "L" + std::to_string(row + 16));
  }
  EXPECT_EQ(PaneRowText(done, 25), "X");
}

TEST_F(ViewTerminalTest, CtrlCDuringAPause) {
  testing::TempDir dir;
  // The colour code before the text matters: without it, a missing reset at the end could not be
  // noticed.
  testing::WriteFile(dir / "PAUSE.BBS", "@X1ESeen@PAUSE@\r\nNever seen\r\n");
  Start(dir.path(), "PAUSE.BBS");
  if (IsSkipped()) return;
  ASSERT_TRUE(pane_->WaitForText("Press Enter")) << pane_->Capture(false);
  pane_->SendKeys("C-c");
  // 130 is the shell's convention for an end by SIGINT, 128 + 2.
  EXPECT_EQ(ExitStatus(), "130\n");
  const PaneScreen done = pane_->SettledScreen();
  // The X directly after "Seen" shows that the prompt was erased and the cursor put back where the
  // pause began. It is the cell done[0][4] checked below.
  EXPECT_EQ(PaneRowText(done, 1), "SeenX");
  EXPECT_EQ(pane_->Capture(false).find("Never"), std::string::npos);
  // Colours reset before the shell writes again.
  EXPECT_EQ(done[0][4].foreground, kTerminalColour);
  EXPECT_EQ(done[0][4].background, kTerminalColour);
}

TEST_F(ViewTerminalTest, NoPausesWithoutATerminalForInput) {
  testing::TempDir dir;
  // 30 lines are more than the 24 that bring up the More prompt, and @PAUSE@ asks for a pause of
  // its own, so both kinds are covered.
  testing::WriteFile(dir / "MORE.BBS",
                     "@MOREON@" + NumberedLines(30) + "@PAUSE@End");
  Start(dir.path(), "MORE.BBS", "env -u NO_COLOR", " </dev/null");
  if (IsSkipped()) return;
  EXPECT_EQ(ExitStatus(), "0\n");
  const PaneScreen done = pane_->SettledScreen();
  EXPECT_EQ(PaneRowText(done, 24), "L30");
  EXPECT_EQ(PaneRowText(done, 25), "EndX");
  EXPECT_EQ(pane_->Capture(false).find("Press Enter"), std::string::npos);
}

// --final: no pause waits and nothing shows before the end; the screen
// the file leaves is what the terminal shows.
TEST_F(ViewTerminalTest, FinalShowsTheScreenAtTheEnd) {
  testing::TempDir dir;
  // The clear-screen sequence wipes the lines and "first"; then c is placed at row 3, column 5,
  // and a at the top left. Only these two letters belong to the final screen.
  testing::WriteFile(dir / "ART.ANS",
                     "@MOREON@" + NumberedLines(30) +
                         "first@PAUSE@\x1b[2J\x1b[3;5Hc\x1b[1;1Ha\r\n");
  Start(dir.path(), "ART.ANS", "env -u NO_COLOR", " --final");
  if (IsSkipped()) return;
  EXPECT_EQ(ExitStatus(), "0\n") << pane_->Capture(false);
  const PaneScreen done = pane_->SettledScreen();
  EXPECT_EQ(PaneRowText(done, 1), "a");
  EXPECT_EQ(PaneRowText(done, 3), "    c");
  // "L1" is also the start of L10 to L19, so this catches those lines too.
  EXPECT_EQ(pane_->Capture(false).find("L1"), std::string::npos);
  EXPECT_EQ(pane_->Capture(false).find("Press Enter"), std::string::npos);
}

// --baud 1200: 120 bytes a second, so 100 bytes take 0.83 s; only a
// lower bound is asked, as a loaded machine may take longer.
TEST_F(ViewTerminalTest, BaudPacesTheBytes) {
  testing::TempDir dir;
  testing::WriteFile(dir / "ART.ANS", std::string(98, '*') + "\r\n");
  const std::string elapsed = dir / "ELAPSED";
  // The shell takes the time in nanoseconds before and after the run and stores the difference in
  // milliseconds. ELAPSED is written before RC, so it can be read once ExitStatus() has returned.
  Start(dir.path(), "ART.ANS", "s=$(date +%s%N); env -u NO_COLOR",
        " --baud 1200; e=$(date +%s%N); echo $(((e - s) / 1000000)) >" +
            testing::ShellQuoted(elapsed));
  if (IsSkipped()) return;
  EXPECT_EQ(ExitStatus(), "0\n");
  ASSERT_TRUE(testing::Exists(elapsed));
  // 500 ms lies well under the expected 830 ms, yet output without pacing should finish far
  // sooner.
  EXPECT_GE(std::stoi(testing::ReadFile(elapsed)), 500);
  // The 98 stars wrap at column 80, so row 1 is full and the other 18 go to row 2.
  EXPECT_EQ(PaneRowText(pane_->SettledScreen(), 1), std::string(80, '*'));
}

}  // namespace
}  // namespace quillpod
