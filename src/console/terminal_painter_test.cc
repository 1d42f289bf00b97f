/*
 * Checks the painter by feeding its bytes to a virtual terminal and comparing that with the screen
 * model, or by matching the exact bytes. A painter remembers what it has drawn, so the tests that
 * update repeatedly keep one painter and feed each output in order. The cases cover colour and
 * monochrome, blinking, first drawing, minimal updates, small terminals and size changes.
 */
#include "console/terminal_painter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/virtual_terminal.h"

namespace quillpod {
namespace {

class TerminalPainterTest : public testing::TestWithParam<bool> {};

TEST_P(TerminalPainterTest, TerminalFollowsEveryUpdate) {
  const bool colour = GetParam();
  TerminalPainter painter(colour);
  VirtualTerminal terminal;
  ScreenModel screen = EveryByteScreen();
  ScreenScribbler scribbler;
  // Painter and terminal live through all 40 rounds, so a cell wrongly skipped in one round shows
  // up as a mismatch in a later comparison.
  for (int update = 0; update < 40; ++update) {
    SCOPED_TRACE(testing::Message() << "update " << update);
    std::string out;
    painter.Update(screen, out);
    terminal.Feed(out);
    ExpectTerminalShows(terminal, screen, colour);
    // A fatal assertion inside a helper only leaves the helper, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;
    scribbler.Scribble(screen, update % 5);
    // Adds a line end after updates 6, 13, 20, 27 and 34, out of step with the cycle of five
    // above.
    if (update % 7 == 6) screen.NewLine();
  }
}

TEST_P(TerminalPainterTest, CloseResetsAttributesAndShowsCursor) {
  TerminalPainter painter(GetParam());
  VirtualTerminal terminal;
  // Hides the cursor first, so that finding it visible later proves Close turned it on. Close is
  // also this painter's first drawing, so it has to produce the whole screen.
  terminal.Feed("\x1b[?25l");
  ScreenModel screen = EveryByteScreen();
  screen.Locate(FailureAddress::kNone, 13, 1);
  std::string out;
  painter.Close(screen, out);
  terminal.Feed(out);
  ExpectTerminalShows(terminal, screen, GetParam());
  EXPECT_TRUE(terminal.cursor_visible);
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[?25h")) << out;
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, TerminalPainterTest,
                         testing::Values(true, false), [](const auto& test) {
                           // The returned word becomes the last part of the test's name, which
                           // must be unique within the suite.
                           return test.param ? "Colour" : "Monochrome";
                         });

TEST(TerminalPainter, MonochromeSendsNoColourNorBlink) {
  TerminalPainter painter(false);
  VirtualTerminal terminal;
  std::string out;
  painter.Update(EveryByteScreen(), out);
  terminal.Feed(out);
  // The lone "0" is the reset that the first update sends; without colour, Use returns before
  // adding any attributes.
  EXPECT_EQ(terminal.sgr_seen, std::set<std::string>{"0"});
}

// Blinking cells: SGR 5 on a normal background, or, as iCE colours, no
// blink and the bright background (SGR 100-107) instead.
TEST(TerminalPainter, BlinkOrBrightBackground) {
  ScreenModel screen;
  screen.SetColour(FailureAddress::kNone, 14 + 16, 4);  // blinking, on red
  screen.Write("B");
  const struct {
    BlinkShown blink;
    std::string colours;
  } cases[] = {{BlinkShown::kBlinking, "\x1b[0;5;93;41m"},
               {BlinkShown::kBrightBackground, "\x1b[0;93;101m"}};
  // DOS 14 is bright ANSI 3, hence 93, and DOS 4 is ANSI 1, hence 41 or, made bright, 101. The B
  // belongs to the search because the colours are sent right before the glyph.
  for (const auto& c : cases) {
    TerminalPainter painter(true, c.blink);
    std::string out;
    painter.Update(screen, out);
    EXPECT_NE(out.find(c.colours + "B"), std::string::npos) << out;
  }
}

TEST(TerminalPainter, FirstUpdateClearsTheRestOfALargerTerminal) {
  VirtualTerminal terminal(30, 100);
  // 30 rows of 100 columns take exactly 3000 characters.
  terminal.Feed(std::string(3000, 'x'));  // old text everywhere
  TerminalPainter painter(true);
  std::string out;
  painter.Update(EveryByteScreen(), out);
  terminal.Feed(out);
  // The three cells lie right of the 80 x 25 screen, in the far corner and just below the screen,
  // where only the initial clear can reach them.
  EXPECT_EQ(terminal.At(1, 81).glyph, U' ');
  EXPECT_EQ(terminal.At(30, 100).glyph, U' ');
  EXPECT_EQ(terminal.At(26, 1).glyph, U' ');
}

TEST(TerminalPainter, SendsOnlyWhatChanged) {
  TerminalPainter painter(true);
  ScreenModel screen;
  // Clearing in the same colours as the later text makes the padding blanks identical to the cells
  // already shown.
  screen.SetColour(FailureAddress::kNone, 14, 0);
  screen.ClearScreen();
  std::string out;
  painter.Update(screen, out);

  out.clear();
  painter.Update(screen, out);
  EXPECT_EQ(out, "");

  screen.Locate(FailureAddress::kNone, 5, 49);
  screen.Write(NumberUsing("####", 17));
  screen.NewLine();
  out.clear();
  painter.Update(screen, out);
  // The number is written as two blanks and 17 from column 49. The blanks change nothing, so the
  // one move goes to column 51; the 7 follows without a move, the colours stand, and the last move
  // places the cursor after the line end.
  EXPECT_EQ(out, "\x1b[5;51H17\x1b[6;1H");
}

TEST(TerminalPainter, ASmallTerminalShowsTheTopLeftWithoutWrapping) {
  // Besides a much smaller terminal and a single cell, the sizes fall one row or one column short
  // of the screen, where an error in the limits would show.
  for (const TerminalSizeCase size :
       {TerminalSizeCase{10, 40}, {24, 80}, {25, 79}, {1, 1}}) {
    SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows);
    TerminalPainter painter(true);
    painter.SetTerminalSize(size.rows, size.columns);
    VirtualTerminal terminal(size.rows, size.columns);
    ScreenModel screen = EveryByteScreen();
    ScreenScribbler scribbler;
    for (int update = 0; update < 20; ++update) {
      std::string out;
      painter.Update(screen, out);
      terminal.Feed(out);
      ExpectTopLeftShown(terminal, screen, size);
      if (HasFatalFailure()) return;
      scribbler.Scribble(screen, 3);
      // Moves the model's cursor on, at times below the terminal's last row, where the painter has
      // to hold it within the terminal.
      screen.NewLine();
    }
  }
}

TEST(TerminalPainter, ANewTerminalSizeDrawsEverythingAfresh) {
  TerminalPainter painter(true);
  const ScreenModel screen = EveryByteScreen();
  std::string out;
  painter.Update(screen, out);
  // Each size differs from the one before, starting from the default 80 x 25, so every pass must
  // redraw although the screen itself never changes.
  for (const TerminalSizeCase size :
       {TerminalSizeCase{10, 40}, {30, 100}, {25, 80}}) {
    SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows);
    // What a resized terminal still shows is up to the terminal.
    VirtualTerminal terminal(size.rows, size.columns);
    // Fills each row one character short of its width, so that the terminal neither wraps nor
    // scrolls.
    for (int row = 1; row <= size.rows; ++row) {
      terminal.Feed("\x1b[" + std::to_string(row) + "H" +
                    std::string(size.columns - 1, 'x'));
    }
    painter.SetTerminalSize(size.rows, size.columns);
    out.clear();
    painter.Update(screen, out);
    terminal.Feed(out);
    ExpectTopLeftShown(terminal, screen, size);
    // Beyond the screen, the old text is cleared away.
    if (size.rows > kScreenRows) {
      EXPECT_EQ(terminal.At(size.rows, 1).glyph, U' ');
    }
    if (size.columns > kScreenColumns) {
      // The last column was never filled, so the one before it is checked.
      EXPECT_EQ(terminal.At(1, size.columns - 1).glyph, U' ');
    }
  }
  painter.SetTerminalSize(25, 80);
  out.clear();
  painter.Update(screen, out);
  EXPECT_EQ(out, "");  // the same size is no news
}
}  // namespace
}  // namespace quillpod
