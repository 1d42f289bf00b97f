/*
 * Checks DrawScreenRows by a round trip: a file is rendered on one screen, that screen's rows are
 * drawn as events on a second one, and the two are compared cell by cell.
 */
#include "view/final_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "display/display_renderer.h"

namespace quillpod {
namespace {

// Rendering the events of a screen's rows on a fresh screen gives the
// same cells: what --final exports is the picture the file leaves.
TEST(FinalScreen, DrawsTheSameCellsAfresh) {
  const struct {
    const char* name;
    int columns;
    std::string file;
  } cases[] = {
      {"ClearInTheMiddle", 80, "old\r\nold\r\n\x1b[2J@X1Enew\r\n\x1b[0mnext"},
      {"CursorMoves", 80,
       "\x1b[10;10Hx\x1b[2;70H\x1b[44m  \x1b[1;1H@X0Ctop\x1b[5Cmore"},
      {"FullRowsWrapByThemselves", 40,
       std::string(40, '=') + std::string(40, '-') + "\r\nend"},
      {"ControlPicturesAndCodesAsText", 80,
       std::string("a\x01\x1b b\x7f", 7) + "@X@@CLS" + "\x1b[31m@X1F"},
      {"ScrolledPastTheBottom", 132,
       [] {
         std::string file;
         for (int i = 0; i < 40; ++i) {
           file += "@X0" + std::string(1, "0123456789ABCDEF"[i % 16]) +
                   "line " + std::to_string(i) + "\r\n";
         }
         return file + std::string(132, '#');
       }()},
  };
  for (const auto& c : cases) {
    ScreenModel screen(c.columns);
    DisplayHooks hooks;
    DisplayRenderer renderer(screen, hooks);
    DisplayLexer lexer;
    lexer.Feed(c.file, renderer);
    lexer.Finish(renderer);
    // The second screen needs the same width, as a full row comes without a line end and relies on
    // wrapping at that column.
    ScreenModel again(c.columns);
    DisplayRenderer drawer(again, hooks);
    DrawScreenRows(screen, renderer.ReachedRows(), drawer);
    // Rows below the last one reached are compared too: they must still be blank.
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= c.columns; ++column) {
        const Cell& want =
            row <= renderer.ReachedRows() ? screen.At(row, column) : Cell{};
        EXPECT_EQ(again.At(row, column), want)
            << c.name << ": row " << row << ", column " << column;
      }
    }
  }
}

}  // namespace
}  // namespace quillpod
