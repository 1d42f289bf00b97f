#include "display/screen_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "program/runtime_failure.h"
#include "support/screen_text.h"

namespace quillpod {
namespace {

using testing::RowBytes;

struct CursorPlace {
  int row;
  int column;
};

void ExpectCursor(const ScreenModel& screen, CursorPlace expected) {
  EXPECT_EQ(screen.CursorRow(), expected.row);
  EXPECT_EQ(screen.CursorColumn(), expected.column);
}

// A screen with every row filled with its own letter, so that a scroll
// shows which row went where.
ScreenModel LetteredScreen() {
  ScreenModel screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.Locate(FailureAddress::kNone, row, 1);
    screen.Write(
        std::string(kScreenColumns - 1, static_cast<char>('A' + row - 1)));
  }
  return screen;
}

struct WriteCase {
  const char* name;
  CursorPlace from;
  std::string text;
  CursorPlace first_cell;  // where the text's first byte lands
  CursorPlace cursor_after;
};

class WriteWrapTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteWrapTest, PlacesTextAndCursor) {
  const WriteCase& c = GetParam();
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, c.from.row, c.from.column);
  screen.Write(c.text);
  EXPECT_EQ(screen.At(c.first_cell.row, c.first_cell.column).character,
            static_cast<unsigned char>(c.text.front()));
  ExpectCursor(screen, c.cursor_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteWrapTest,
    ::testing::Values(
        WriteCase{"OneCharacterAtColumn80", {3, 80}, "x", {3, 80}, {4, 1}},
        WriteCase{
            "FillsRestOfRowExactly", {3, 71}, "0123456789", {3, 71}, {4, 1}},
        WriteCase{
            "DoesNotFitRestOfRow", {3, 72}, "0123456789", {4, 1}, {4, 11}},
        WriteCase{"WholeRowFromColumn2",
                  {3, 2},
                  std::string(80, 'w'),
                  {4, 1},
                  {5, 1}},
        WriteCase{"LongerThanRowStaysPut",
                  {3, 70},
                  std::string(81, 'l'),
                  {3, 70},
                  {4, 71}},
        WriteCase{"WholeRowFromColumn1",
                  {3, 1},
                  std::string(80, 'w'),
                  {3, 1},
                  {4, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ScreenModelWrite, TextThatDoesNotFitLeavesRestOfRowUntouched) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 3, 75);
  screen.Write("abcdefgh");
  EXPECT_EQ(RowBytes(screen, 3, 75, 80), "      ");
  EXPECT_EQ(RowBytes(screen, 4, 1, 9), "abcdefgh ");
}

TEST(ScreenModelWrite, LongTextWrapsAtColumn80) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 3, 76);
  screen.Write(std::string(5, 'a') + std::string(80, 'b'));
  EXPECT_EQ(RowBytes(screen, 3, 76, 80), "aaaaa");
  EXPECT_EQ(RowBytes(screen, 4), std::string(80, 'b'));
  ExpectCursor(screen, {5, 1});
}

TEST(ScreenModelWrite, ControlBytesAreDrawnNotActedOn) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 2, 5);
  const std::string controls = "\r\n\t\a\b\x1b\x7f";
  screen.Write(controls);
  EXPECT_EQ(RowBytes(screen, 2, 5, 11), controls);
  ExpectCursor(screen, {2, 12});
}

TEST(ScreenModelWrite, TakesCurrentColours) {
  ScreenModel screen;
  screen.SetColour(FailureAddress::kNone, 30, 4);
  screen.Write("x");
  EXPECT_EQ(screen.At(1, 1).colours, (Attribute{14, true, 4}));
}

// Texts are drawn four bytes a load and two cells a store: a text of every
// length 0 to 17, at every column 1 to 18, in colours that use every field
// of a cell, sets exactly its own cells, each to its byte, and moves the
// cursor on by its length.
TEST(ScreenModelWrite, EveryLengthAtEveryColumnSetsExactlyItsCells) {
  const Attribute colours{13, true, 6};
  for (int column = 1; column <= 18; ++column) {
    for (std::size_t length = 0; length <= 17; ++length) {
      ScreenModel screen;
      screen.Erase(1, 1, kScreenColumns);
      screen.SetColours(colours);
      screen.MoveCursor(1, column);
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>(i % 2 ? 0xF0 + i : 'a' + i);
      }
      screen.Write(text);
      EXPECT_EQ(screen.CursorColumn(), column + static_cast<int>(length));
      for (int c = 1; c <= kScreenColumns; ++c) {
        const int at = c - column;
        const Cell expected =
            at >= 0 && at < static_cast<int>(length)
                ? Cell{static_cast<unsigned char>(text[at]), colours}
                : Cell{};
        EXPECT_EQ(screen.At(1, c), expected)
            << "length " << length << " at column " << column << ": cell " << c;
      }
    }
  }
}

TEST(ScreenModelScroll, WritingLastCellOfRow25Scrolls) {
  ScreenModel screen = LetteredScreen();
  screen.SetColour(FailureAddress::kNone, 2, 1);
  screen.Locate(FailureAddress::kNone, 25, 80);
  screen.Write("z");
  EXPECT_EQ(RowBytes(screen, 1, 1, 1), "B");
  EXPECT_EQ(RowBytes(screen, 24), std::string(79, 'Y') + "z");
  EXPECT_EQ(RowBytes(screen, 25), std::string(80, ' '));
  EXPECT_EQ(screen.At(25, 1).colours, (Attribute{2, false, 1}));
  ExpectCursor(screen, {25, 1});
}

TEST(ScreenModelScroll, TextThatDoesNotFitRow25StartsOnFreshBottomRow) {
  ScreenModel screen = LetteredScreen();
  screen.Locate(FailureAddress::kNone, 25, 79);
  screen.Write("abc");
  EXPECT_EQ(RowBytes(screen, 24), std::string(79, 'Y') + " ");
  EXPECT_EQ(RowBytes(screen, 25, 1, 4), "abc ");
  ExpectCursor(screen, {25, 4});
}

TEST(ScreenModelScroll, NewLineOnRow25ScrollsUpOneRow) {
  ScreenModel screen = LetteredScreen();
  screen.SetColour(FailureAddress::kNone, 7, 3);
  screen.Locate(FailureAddress::kNone, 25, 40);
  screen.NewLine();
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(screen.At(row, 1).character, 'A' + row) << "row " << row;
  }
  EXPECT_EQ(RowBytes(screen, 25), std::string(80, ' '));
  EXPECT_EQ(screen.At(25, 80).colours, (Attribute{7, false, 3}));
  ExpectCursor(screen, {25, 1});
}

TEST(ScreenModelScroll, NewLineAboveRow25OnlyMovesCursor) {
  ScreenModel screen = LetteredScreen();
  screen.Locate(FailureAddress::kNone, 24, 40);
  screen.NewLine();
  EXPECT_EQ(screen.At(1, 1).character, 'A');
  ExpectCursor(screen, {25, 1});
}

TEST(ScreenModelScroll, NewLineWithCellsScrollsInARowOfThem) {
  ScreenModel screen = LetteredScreen();
  screen.SetColour(FailureAddress::kNone, 14, 4);
  const Cell scrolled_in{'.', Attribute{3, false, 1}};
  screen.Locate(FailureAddress::kNone, 24, 40);
  screen.NewLine(scrolled_in);  // no scroll: nothing changes but the cursor
  EXPECT_EQ(screen, [] {
    ScreenModel moved = LetteredScreen();
    moved.SetColour(FailureAddress::kNone, 14, 4);
    moved.Locate(FailureAddress::kNone, 25, 1);
    return moved;
  }());
  screen.NewLine(scrolled_in);
  EXPECT_EQ(screen.At(24, 1).character, 'Y');
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(screen.At(25, column), scrolled_in) << "column " << column;
  }
  EXPECT_EQ(screen.Colours(), (Attribute{14, false, 4}));
  ExpectCursor(screen, {25, 1});
}

// Many more scrolls than rows, by line ends and by text running past
// column 80 of row 25: every row still shows what was written on it, in
// order, and the screen compares by what it shows.
TEST(ScreenModelScroll, RowsKeepTheirOrderOverManyScrolls) {
  ScreenModel screen;
  constexpr int kLines = 3 * kScreenRows + 7;
  for (int line = 0; line < kLines; ++line) {
    const auto letter = static_cast<char>('A' + line % 26);
    if (line % 2 == 0) {
      screen.Write(std::string(5, letter));
      screen.NewLine();
    } else {
      // A whole row: the cursor wraps to the next row by itself.
      screen.Write(std::string(kScreenColumns, letter));
    }
  }
  for (int row = 1; row < kScreenRows; ++row) {
    const int line = kLines - kScreenRows + row;
    const auto letter = static_cast<char>('A' + line % 26);
    EXPECT_EQ(RowBytes(screen, row),
              line % 2 == 0 ? std::string(5, letter) + std::string(75, ' ')
                            : std::string(kScreenColumns, letter))
        << "row " << row;
  }
  EXPECT_EQ(RowBytes(screen, kScreenRows), std::string(80, ' '));
  ExpectCursor(screen, {25, 1});

  ScreenModel drawn_in_place;
  for (int row = 1; row < kScreenRows; ++row) {
    drawn_in_place.Locate(FailureAddress::kNone, row, 1);
    drawn_in_place.Write(RowBytes(screen, row));
  }
  drawn_in_place.Locate(FailureAddress::kNone, 25, 1);
  EXPECT_EQ(drawn_in_place, screen);
  drawn_in_place.Locate(FailureAddress::kNone, 3, 80);
  drawn_in_place.Write("?");
  drawn_in_place.Locate(FailureAddress::kNone, 25, 1);
  EXPECT_NE(drawn_in_place, screen);
}

// Past its drawn cells, every row of screen holds spaces (plain text
// reads no further).
void ExpectSpacesPastDrawnCells(const ScreenModel& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const int drawn = screen.DrawnCellCount(row);
    ASSERT_GE(drawn, 0);
    ASSERT_LE(drawn, screen.Columns());
    for (int column = drawn + 1; column <= screen.Columns(); ++column) {
      ASSERT_EQ(screen.At(row, column).character, ' ')
          << "row " << row << " column " << column << " drawn " << drawn;
    }
  }
}

// A row's drawn cells reach as far as anything drawn on it since it was
// last blanked: a text to column 1, 79 or 80 (which wraps), a cursor moved
// back into the row after them, an erase in colours, a clear; all of the
// row when a scroll brought it in as cells other than spaces.
TEST(ScreenModelDrawnCells, ReachTheLastCellDrawnSinceTheRowWasBlanked) {
  ScreenModel screen;
  EXPECT_EQ(screen.DrawnCellCount(1), 0);
  screen.Write("a");
  EXPECT_EQ(screen.DrawnCellCount(1), 1);
  screen.Locate(FailureAddress::kNone, 2, 1);
  screen.Write(std::string(79, 'b'));
  EXPECT_EQ(screen.DrawnCellCount(2), 79);
  screen.Locate(FailureAddress::kNone, 3, 1);
  screen.Write(std::string(80, 'c'));
  EXPECT_EQ(screen.DrawnCellCount(3), 80);
  EXPECT_EQ(screen.DrawnCellCount(4), 0);
  // Back into row 1, past its text and short of it.
  screen.Locate(FailureAddress::kNone, 1, 40);
  screen.Write("d");
  screen.Locate(FailureAddress::kNone, 1, 10);
  screen.Write("e");
  EXPECT_EQ(screen.DrawnCellCount(1), 40);
  // Blanks in colours are drawn cells too (the plain text trims them).
  screen.SetColours(Attribute{14, false, 1});
  screen.Erase(5, 1, 60);
  screen.Locate(FailureAddress::kNone, 5, 1);
  screen.Write("short");
  EXPECT_EQ(screen.DrawnCellCount(5), 60);
  ExpectSpacesPastDrawnCells(screen);
  screen.ClearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(screen.DrawnCellCount(row), 0) << row;
  }
  screen.Locate(FailureAddress::kNone, kScreenRows, 1);
  screen.NewLine(Cell{'x', Attribute{}});
  EXPECT_EQ(screen.DrawnCellCount(kScreenRows), kScreenColumns);
  screen.NewLine(Cell{' ', Attribute{1, false, 2}});
  EXPECT_EQ(screen.DrawnCellCount(kScreenRows), 0);
  ExpectSpacesPastDrawnCells(screen);
}

// A scroll blanks only the cells drawn on since the row was last blanked
// with the same cell: whatever was drawn (texts, cells, erases, up to the
// last column) and whatever blank came before, the row that scrolls in is
// all its blank, and the cells past the screen's width stay untouched.
TEST(ScreenModelScroll, ScrolledInRowIsWhollyBlankAfterAnyDrawing) {
  const Cell blanks[] = {Cell{}, Cell{' ', Attribute{14, true, 1}},
                         Cell{'x', Attribute{}}};
  for (const int columns : {80, 9, 1}) {
    ScreenModel screen(columns);
    for (int step = 0; step < 200; ++step) {
      screen.SetColours(Attribute{static_cast<std::uint8_t>(step % 16),
                                  step % 2 == 0,
                                  static_cast<std::uint8_t>(step % 8)});
      const int length = step * 7 % (columns + 2);
      const int row = screen.CursorRow();
      if (step % 5 == 0) {
        screen.Erase(row, step % columns + 1, step % columns + length);
      } else if (step % 5 == 1) {
        std::array<Cell, 8> cells;
        cells.fill(Cell{'z', Attribute{}});
        screen.DrawCellsWithinRow(
            cells.data(),
            std::min<std::size_t>(
                cells.size(),
                static_cast<std::size_t>(columns - screen.CursorColumn())));
      } else {
        screen.Write(std::string(static_cast<std::size_t>(length), 'a'));
      }
      ExpectSpacesPastDrawnCells(screen);
      // The same blank for 25 scrolls at a time: each row comes back to
      // row 25 to be blanked with the blank it had, but now and then not.
      const Cell blank = blanks[step / 25 % 3];
      screen.MoveCursor(kScreenRows, 1 + step % columns);
      if (step % 25 == 24) {
        screen.NewLine();
      } else {
        screen.NewLine(blank);
      }
      const Cell expected =
          step % 25 == 24 ? Cell{' ', screen.Colours()} : blank;
      for (int column = 1; column <= columns; ++column) {
        ASSERT_EQ(screen.At(kScreenRows, column), expected)
            << "columns " << columns << " step " << step << " column "
            << column;
      }
      const ScreenRow& bottom = screen.Row(kScreenRows);
      for (std::size_t i = static_cast<std::size_t>(columns); i < bottom.size();
           ++i) {
        ASSERT_EQ(bottom[i], Cell{}) << i;
      }
    }
  }
}

TEST(ScreenModelClear, BlanksInCurrentColoursAndHomesCursor) {
  ScreenModel screen = LetteredScreen();
  screen.SetColour(FailureAddress::kNone, 27, 9);
  screen.ClearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(screen.At(row, column), (Cell{' ', {11, true, 1}}));
    }
  }
  ExpectCursor(screen, {1, 1});
}

struct ColourCase {
  int foreground;
  int background;  // -100: the one-argument form
  Attribute expected;
};

class SetColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColourTest, SetsColours) {
  const ColourCase& c = GetParam();
  ScreenModel screen;
  screen.SetColour(FailureAddress::kNone, 1, 5);
  if (c.background == -100) {
    screen.SetColour(FailureAddress::kNone, c.foreground);
  } else {
    screen.SetColour(FailureAddress::kNone, c.foreground, c.background);
  }
  EXPECT_EQ(screen.Colours(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetColourTest,
                         ::testing::Values(ColourCase{0, 0, {0, false, 0}},
                                           ColourCase{15, 7, {15, false, 7}},
                                           ColourCase{16, 0, {0, true, 0}},
                                           ColourCase{31, 0, {15, true, 0}},
                                           ColourCase{14, 15, {14, false, 7}},
                                           ColourCase{14, 8, {14, false, 0}},
                                           ColourCase{11, -100, {11, false, 5}},
                                           ColourCase{
                                               31, -100, {15, true, 5}}));

// The viewer's setters: a colour as it stands, a cursor held to the screen.
TEST(ScreenModelTest, SetColoursTakesTheCellColoursAsTheyStand) {
  ScreenModel screen;
  const Attribute colours{14, true, 4};
  screen.SetColours(colours);
  EXPECT_EQ(screen.Colours(), colours);
  screen.Write("x");
  EXPECT_EQ(screen.At(1, 1), (Cell{'x', colours}));
}

TEST(ScreenModelTest, MoveCursorStopsAtTheScreensEdges) {
  struct Case {
    CursorPlace to;
    CursorPlace expected;
  };
  const Case cases[] = {
      {{7, 9}, {7, 9}},         {{25, 80}, {25, 80}}, {{0, 0}, {1, 1}},
      {{-4, 40}, {1, 40}},      {{26, 1}, {25, 1}},   {{12, 81}, {12, 80}},
      {{9999, 9999}, {25, 80}},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    screen.MoveCursor(c.to.row, c.to.column);
    SCOPED_TRACE(std::to_string(c.to.row) + "," + std::to_string(c.to.column));
    ExpectCursor(screen, c.expected);
  }
}

struct FailureCase {
  const char* name;
  void (*call)(ScreenModel&);
};

class OutOfRangeTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OutOfRangeTest, IsError5AtItsAddressAndChangesNothing) {
  ScreenModel screen;
  screen.SetColour(FailureAddress::kNone, 3, 2);
  screen.Locate(FailureAddress::kNone, 7, 9);
  const ScreenModel before = screen;
  try {
    GetParam().call(screen);
    FAIL() << "no failure raised";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.ErrorNumber, 5);
    EXPECT_EQ(failure.Address, FailureAddress::kCounterPlace);
  }
  EXPECT_EQ(screen, before);
}

constexpr FailureAddress kAt = FailureAddress::kCounterPlace;

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfRangeTest,
    ::testing::Values(
        FailureCase{"Row0", [](ScreenModel& s) { s.Locate(kAt, 0, 1); }},
        FailureCase{"Row26", [](ScreenModel& s) { s.Locate(kAt, 26, 1); }},
        FailureCase{"Column0", [](ScreenModel& s) { s.Locate(kAt, 1, 0); }},
        FailureCase{"Column81", [](ScreenModel& s) { s.Locate(kAt, 1, 81); }},
        FailureCase{"NegativeColumn",
                    [](ScreenModel& s) { s.Locate(kAt, 6, -3); }},
        FailureCase{"Foreground32",
                    [](ScreenModel& s) { s.SetColour(kAt, 32); }},
        FailureCase{"NegativeForeground",
                    [](ScreenModel& s) { s.SetColour(kAt, -1, 0); }},
        FailureCase{"Background16",
                    [](ScreenModel& s) { s.SetColour(kAt, 7, 16); }},
        FailureCase{"NegativeBackground",
                    [](ScreenModel& s) { s.SetColour(kAt, 7, -1); }}),
    [](const auto& test) { return std::string(test.param.name); });

struct NumberCase {
  std::int64_t n;
  const char* shown;
};

class NumberUsingTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberUsingTest, FormatsInFourColumns) {
  EXPECT_EQ(NumberUsing("####", GetParam().n), GetParam().shown);
  ShortNumberRoom room;
  EXPECT_EQ(ShortNumberUsing("####", GetParam().n, room), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberUsingTest,
    ::testing::Values(NumberCase{0, "   0"}, NumberCase{5, "   5"},
                      NumberCase{9999, "9999"}, NumberCase{10000, "%10000"},
                      NumberCase{-5, "  -5"}, NumberCase{-999, "-999"},
                      NumberCase{-1000, "%-1000"},
                      NumberCase{-32768, "%-32768"},
                      NumberCase{40000, "%40000"},
                      NumberCase{INT64_MIN, "%-9223372036854775808"}));

// Both ways, for every field the counter's way takes and wider ones, and
// numbers of every length, each side of a power of ten and of the field,
// both signs and the widest: the digits right-aligned in the field, or
// "%" and the digits when they do not fit.
TEST(ShortNumberUsing, ShowsWhatNumberUsingShows) {
  std::vector<std::int64_t> numbers = {0, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (std::int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (const std::int64_t n : {power - 1, power, power + 1, 10 * power - 1}) {
      numbers.push_back(n);
      numbers.push_back(-n);
    }
  }
  numbers.push_back(1'000'000'000'000'000'000);
  numbers.push_back(-1'000'000'000'000'000'000);
  for (std::size_t width = 0; width <= kShortNumberField + 8; ++width) {
    const std::string format(width, '#');
    for (const std::int64_t n : numbers) {
      const std::string digits = std::to_string(n);
      const std::string shown =
          digits.size() > width
              ? "%" + digits
              : std::string(width - digits.size(), ' ') + digits;
      EXPECT_EQ(NumberUsing(format, n), shown) << width << " columns, " << n;
      if (width > kShortNumberField) continue;
      ShortNumberRoom room;
      room.fill('x');
      EXPECT_EQ(ShortNumberUsing(format, n, room), shown)
          << width << " columns, " << n;
    }
  }
}

TEST(ShortNumberUsing, TheWidestFieldAndTheLongestOverflow) {
  ShortNumberRoom room;
  EXPECT_EQ(ShortNumberUsing(std::string(kShortNumberField, '#'), -7, room),
            std::string(kShortNumberField - 2, ' ') + "-7");
  EXPECT_EQ(ShortNumberUsing("", INT64_MIN, room), "%-9223372036854775808");
  EXPECT_EQ(ShortNumberUsing("#", 0, room), "0");
  EXPECT_EQ(ShortNumberUsing("#", -1, room), "%-1");
}

TEST(ScreenModelWriteNumberUsing, OverflowingNumberRunsPastItsField) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 5, 49);
  screen.Write(NumberUsing("####", 10000));
  EXPECT_EQ(RowBytes(screen, 5, 48, 55), " %10000 ");
  ExpectCursor(screen, {5, 55});
}

TEST(ScreenModelWriteNumberUsing, WrapsAsOneText) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 5, 78);
  screen.Write(NumberUsing("####", 7));
  EXPECT_EQ(RowBytes(screen, 6, 1, 4), "   7");
}

}  // namespace
}  // namespace quillpod
