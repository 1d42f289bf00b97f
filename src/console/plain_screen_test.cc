#include "console/plain_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/virtual_terminal.h"
#include "text/cp437.h"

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

// Rows go sixteen or eight cells at a time while all of them are printable
// ASCII, and their last few cells as eight: a cell that is not (a
// control's picture, 0x7F, a byte from 0x80, and the bytes just inside the
// range) at every offset of two sixteen-cell steps and of the widest row's
// end, and rows ending at every width, come out as the cells one by one
// would, whatever colours stand beside each character in its cell.
TEST(AppendPlainRow, SameAsCellByCellAtEveryOffsetOfEightCells) {
  const unsigned char others[] = {0x00, 0x01, 0x1F, 0x20, 0x21, 0x7E,
                                  0x7F, 0x80, 0x9F, 0xC4, 0xFE, 0xFF};
  std::vector<std::size_t> offsets;
  for (std::size_t offset = 0; offset < 34; ++offset) offsets.push_back(offset);
  for (std::size_t offset = 230; offset < 255; ++offset) {
    offsets.push_back(offset);
  }
  for (const unsigned char other : others) {
    for (const std::size_t offset : offsets) {
      for (const int columns : {255, 254, 249, 248, 247, 240, 80, 33, 32, 31,
                                24, 23, 17, 16, 9, 8, 7, 1}) {
        ScreenRow row;
        std::string cells;
        // Rows of 40 characters, and rows as wide as the widest screen.
        const std::size_t filled = offset < 40 && columns < 240 ? 40 : 255;
        for (std::size_t i = 0; i < filled; ++i) {
          const auto c =
              i == offset ? other : static_cast<unsigned char>('a' + i % 26);
          row[i].character = c;
          row[i].colours.foreground = static_cast<std::uint8_t>(i % 16);
          row[i].colours.background = static_cast<std::uint8_t>(i % 8);
          row[i].colours.blink = i % 3 == 1;
          if (i < static_cast<std::size_t>(columns)) {
            cells += static_cast<char>(c);
          }
        }
        std::string expected = Cp437ToScreenUtf8(cells);
        while (expected.ends_with(' ')) expected.pop_back();
        std::string out;
        AppendPlainRow(row, out, columns);
        EXPECT_EQ(out, expected + "\n")
            << "byte " << int{other} << " at " << offset << " of " << columns;
      }
    }
  }
}

// Trailing blanks are trimmed eight spaces at a time: a character at any
// place among blanks of every colour (spaces, or among them every fifth
// another blank glyph) is kept, and so are the blanks before it.
TEST(AppendPlainRow, TrimsBlanksOfAnyColourUpToTheLastCharacter) {
  for (const char other_blank : {' ', '\0'}) {
    for (const char last : {'x', '\0', '\xFF'}) {
      for (std::size_t at = 0; at < 40; ++at) {
        for (const int columns : {80, 17, 16, 9, 8, 7, 1}) {
          ScreenRow row;
          std::string cells(static_cast<std::size_t>(columns), ' ');
          for (std::size_t i = 0; i < row.size(); ++i) {
            row[i].colours.foreground = static_cast<std::uint8_t>(i % 16);
            row[i].colours.background = static_cast<std::uint8_t>(i % 8);
            row[i].colours.blink = i % 3 == 0;
            if (i % 5 == 0) {
              row[i].character = static_cast<unsigned char>(other_blank);
              if (i < cells.size()) cells[i] = other_blank;
            }
          }
          row[at].character = static_cast<unsigned char>(last);
          if (at < cells.size()) cells[at] = last;
          std::string expected = Cp437ToScreenUtf8(cells);
          while (expected.ends_with(' ')) expected.pop_back();
          std::string out;
          AppendPlainRow(row, out, columns);
          EXPECT_EQ(out, expected + "\n")
              << int{static_cast<unsigned char>(last)} << " at " << at << " of "
              << columns << " among " << int{other_blank};
        }
      }
    }
  }
}

// A row's characters picked sixteen and eight cells at a time and its
// trailing blanks trimmed eight at a time give the text of its cells one
// by one: every byte value at every place of the first 18, after text and
// among blanks (0x00, 0x20, 0xFF) of every colour, in rows cut at every
// width about sixteen and eight cells' edges.
TEST(AppendPlainRow, EveryByteAtEveryPlaceAmongTextAndBlanks) {
  std::vector<ScreenRow> rows;
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 18; ++at) {
      for (const bool among_blanks : {false, true}) {
        ScreenRow row;
        for (std::size_t i = 0; i < row.size(); ++i) {
          const unsigned char blanks[] = {' ', 0x00, 0xFF};
          row[i].character = among_blanks
                                 ? blanks[i % 3]
                                 : static_cast<unsigned char>('a' + i % 26);
          row[i].colours.foreground = static_cast<std::uint8_t>(i % 16);
          row[i].colours.background = static_cast<std::uint8_t>(i % 8);
        }
        row[at].character = static_cast<unsigned char>(byte);
        rows.push_back(row);
      }
    }
  }
  for (const ScreenRow& row : rows) {
    for (const int columns : {255, 80, 24, 17, 16, 15, 9, 8, 7, 1, 0}) {
      std::string cells;
      for (int i = 0; i < columns; ++i) {
        cells += static_cast<char>(row[static_cast<std::size_t>(i)].character);
      }
      std::string expected = Cp437ToScreenUtf8(cells);
      while (expected.ends_with(' ')) expected.pop_back();
      std::string out;
      AppendPlainRow(row, out, columns);
      ASSERT_EQ(out, expected + "\n") << columns << " columns";
    }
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

namespace quillpod {
namespace {

TEST(AppendGlyphs, EveryByteAtEveryPlaceOfAWord) {
  // Each glyph by itself, for comparison.
  const auto one_by_one = [](std::string_view bytes) {
    std::string utf8;
    for (const char byte : bytes) {
      AppendUtf8(Cp437Glyph(static_cast<unsigned char>(byte)), utf8);
    }
    return utf8;
  };
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at <= 17; ++at) {
      std::string bytes = "0123456789abcdefg";
      bytes.insert(at, 1, static_cast<char>(byte));
      std::string out = "kept";
      AppendGlyphs(bytes, out);
      ASSERT_EQ(out, "kept" + one_by_one(bytes)) << byte << " at " << at;
    }
  }
  std::string out;
  AppendGlyphs("", out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace quillpod
