#include "console/plain_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/virtual_terminal.h"

namespace quillpod {
namespace {

TEST(PlainScreenText, RowsUpToLastNonBlankWithTrailingBlanksTrimmed) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 1, 3);
  screen.Write("top  ");
  screen.Locate(FailureAddress::kNone, 3, 80);
  screen.Write("\xBA");
  screen.Locate(FailureAddress::kNone, 4, 1);
  screen.Write(std::string("\x01\x00\x1b", 3));
  screen.Locate(FailureAddress::kNone, 20, 1);  // the cursor is no text
  EXPECT_EQ(PlainScreenText(screen),
            "  top\n\n" + std::string(79, ' ') + "║\n☺ ←\n");
}

// Glyphs of one, two and three bytes side by side, up to a full row of
// three-byte glyphs: each exactly once, nothing of a longer one left over.
TEST(AppendPlainRow, GlyphsOfEveryLengthSideBySide) {
  struct Case {
    const char* name;
    std::string cells;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"ascii", "abc", "abc\n"},
      {"two bytes after three", "\xCD\x82", "═é\n"},
      {"one after three",
       "\xCD"
       "a\xCD",
       "═a═\n"},
      {"one after two",
       "\x82"
       "a\x82",
       "éaé\n"},
      {"blanks within stay, trailing ones go", "\xB0 \xB1  \xFF  ",
       "░ ▒  \u00A0\n"},
      {"trailing NULs among the spaces go too", std::string("ab \0 \0\0 ", 8),
       "ab\n"},
      {"a glyph in the last column stays", std::string(79, ' ') + "x",
       std::string(79, ' ') + "x\n"},
      {"a full row of three-byte glyphs", std::string(80, '\xDB'), ""},
  };
  for (const Case& c : cases) {
    ScreenRow row;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      row[i].character = static_cast<unsigned char>(c.cells[i]);
    }
    std::string out = "before\n";
    AppendPlainRow(row, out);
    std::string expected = c.text;
    if (expected.empty()) {
      for (int i = 0; i < kScreenColumns; ++i) expected += "█";
      expected += "\n";
    }
    EXPECT_EQ(out, "before\n" + expected) << c.name;
  }
}

TEST(PlainScreenText, BlankScreenIsNoText) {
  EXPECT_EQ(PlainScreenText(ScreenModel()), "");
}

TEST(LineEndsBelowScreen, TakeTheCursorBelowEverythingDrawn) {
  struct Case {
    const char* name;
    int text_row;  // 0: nothing drawn
    int background;
    int cursor_row;
    int cursor_column;
    int line_ends;
  };
  const std::vector<Case> cases = {
      {"a blank screen", 0, 0, 1, 1, 0},
      {"cursor at column 1 below the text", 10, 0, 13, 1, 0},
      {"cursor on the row after the text, further in", 10, 0, 11, 5, 1},
      {"cursor on the text's row", 10, 0, 10, 1, 1},
      {"cursor above the text", 10, 0, 8, 1, 3},
      {"a coloured blank row counts as drawn", 12, 1, 11, 1, 2},
      {"text on the last row", 25, 0, 25, 3, 1},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    if (c.text_row > 0) {
      screen.SetColour(FailureAddress::kNone, 7, c.background);
      screen.Locate(FailureAddress::kNone, c.text_row, 1);
      screen.Write(c.background == 0 ? "text" : "    ");
      screen.SetColour(FailureAddress::kNone, 7, 0);
    }
    screen.Locate(FailureAddress::kNone, c.cursor_row, c.cursor_column);
    EXPECT_EQ(LineEndsBelowScreen(screen), c.line_ends) << c.name;
  }
}

}  // namespace
}  // namespace quillpod
