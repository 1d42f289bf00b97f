// The model screen: 25 rows of 80 cells (or another width, 1-255) of a DOS
// colour text console, with its cursor and current colours.  Every console
// operation acts on this model alone; what the host shows is drawn from it
// afterwards (console_device.h), so the rules of the screen can be tested
// without any terminal.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "program/failure_address.h"

namespace quillpod {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;  // the width unless told otherwise
// The widest screen: a SAUCE record's width is at most this for art.
inline constexpr int kMaxScreenColumns = 255;

// The colours of one cell: DOS colour numbers.
struct Attribute {
  std::uint8_t foreground = 7;  // 0-15
  bool blink = false;
  std::uint8_t background = 0;  // 0-7

  friend bool operator==(const Attribute&, const Attribute&) = default;
};

struct Cell {
  unsigned char character = ' ';  // a code page 437 byte, shown as its glyph
  Attribute colours;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// How cells with the blink bit show: blinking, as on a caller's screen, or
// with a bright background (colours 8-15), as art tools' "iCE colours".
enum class BlinkShown { kBlinking, kBrightBackground };

// Where the byte at offset of a Cell stands in the cell's word (its four
// bytes as one): cells are written, filled and read as whole words, for
// speed (bench/RESULTS.md).
constexpr int CellByteShift(std::size_t offset) {
  return std::endian::native == std::endian::little
             ? static_cast<int>(8 * offset)
             : static_cast<int>(8 * (sizeof(std::uint32_t) - 1 - offset));
}

// One row of cells, column 1 first: as many as the screen is wide, and
// blanks in light grey on black after them.
using ScreenRow = std::array<Cell, kMaxScreenColumns>;

// The cells a fast path may write past those it draws (DrawEightCells'
// fixed step), as ScreenModel::BlankCellsAtCursor allows.
inline constexpr std::size_t kCellsPastDrawn = 8;

// Eight cells, each of a character of characters (eight bytes, the first
// lowest) in the colours whose cell word (character 0) is colours: all
// eight written, whatever part of them a text fills (a fast path's fixed
// step, two 16-byte stores where the compiler has vectors).
inline void DrawEightCells(std::uint64_t characters, std::uint32_t colours,
                           Cell* cells) {
  static_assert(sizeof(Cell) == sizeof(std::uint32_t) &&
                offsetof(Cell, character) == 0);
#if defined(__GNUC__) && __has_builtin(__builtin_shufflevector)
  if constexpr (std::endian::native == std::endian::little) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using Halves = std::uint16_t __attribute__((vector_size(16)));
    using Words = std::uint32_t __attribute__((vector_size(16)));
    using Longs = std::uint64_t __attribute__((vector_size(16)));
    // Each byte widened to a word by interleaving it with zeros twice.
    const auto bytes = reinterpret_cast<Bytes>(Longs{characters, 0});
    const auto halves = reinterpret_cast<Halves>(
        __builtin_shufflevector(bytes, Bytes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                20, 5, 21, 6, 22, 7, 23));
    const Words four = {colours, colours, colours, colours};
    const Words low = reinterpret_cast<Words>(__builtin_shufflevector(
                          halves, Halves{}, 0, 8, 1, 9, 2, 10, 3, 11)) |
                      four;
    const Words high = reinterpret_cast<Words>(__builtin_shufflevector(
                           halves, Halves{}, 4, 12, 5, 13, 6, 14, 7, 15)) |
                       four;
    std::memcpy(static_cast<void*>(cells), &low, sizeof low);
    std::memcpy(static_cast<void*>(cells + 4), &high, sizeof high);
    return;
  }
#endif
  for (std::size_t k = 0; k < 8; ++k) {
    Cell cell = std::bit_cast<Cell>(colours);
    cell.character = static_cast<unsigned char>(characters >> (8 * k));
    cells[k] = cell;
  }
}

class ScreenModel {
 public:
  // A blank screen in light grey on black, cursor at row 1, column 1: what
  // a DOS screen looks like to a program that has not drawn yet.
  ScreenModel() = default;
  // As above, columns wide (1 to kMaxScreenColumns; others are clamped).
  explicit ScreenModel(int columns);

  // All cells blank in the current colours; cursor to row 1, column 1.
  void ClearScreen();
  // The colours that text and blanks are drawn in from now on: whatever an
  // Attribute holds is a colour of the screen, so nothing can fail.
  void SetColours(Attribute colours) {
    colours_.foreground = static_cast<std::uint8_t>(colours.foreground & 15);
    colours_.blink = colours.blink;
    colours_.background = static_cast<std::uint8_t>(colours.background & 7);
    colours_word_ = CellWord(Cell{0, colours_});
  }
  // Cursor to row, column, each held to the screen (1-25, 1-80), as a
  // terminal's cursor stops at its edges.
  void MoveCursor(int row, int column);
  // quillpod's COLOR and LOCATE, whose values its run may get wrong:
  // foreground 0-31 (16-31 blinking); the background keeps its value.
  // Out of range (negative included) is error 5 at `at`, and nothing
  // changes.
  void SetColour(FailureAddress at, int foreground);
  // As above; background 0-15, of which only the low 3 bits count (DOS
  // has no bright backgrounds without giving up blinking).
  void SetColour(FailureAddress at, int foreground, int background);
  // Row 1-25, column 1 to the width; out of range is error 5 at `at`.
  void Locate(FailureAddress at, int row, int column);
  // Each byte drawn at the cursor as its glyph; no byte acts as a control.
  // A text that does not fit the rest of the row but would fit a whole row
  // starts on the next row.  After the last column the cursor goes to column 1
  // of the next row; moving on from row 25, the screen scrolls up one row at
  // once, as a DOS console does, so the last cell of row 25 written leaves
  // the cursor at row 25, column 1 of a fresh blank row.
  void Write(std::string_view text) {
    // Most texts end before the row does: drawn at once.
    if (text.size() < static_cast<std::size_t>(columns_ - column_ + 1)) {
      DrawText(DrawnCells(row_, column_, text.size()), text, colours_word_);
      column_ += static_cast<int>(text.size());
      return;
    }
    WriteToRowEnd(text);
  }
  // count cells drawn from the cursor on as they stand, for a count known
  // to end before the last column (shorter than Columns() -
  // CursorColumn()): texts in several colours gathered first and drawn at
  // once.
  void DrawCellsWithinRow(const Cell* cells, std::size_t count) {
    std::memcpy(static_cast<void*>(DrawnCells(row_, column_, count)), cells,
                count * sizeof(Cell));
    column_ += static_cast<int>(count);
  }
  // Where a fast path may draw cells straight into the cursor's row, from
  // the cursor on to before the last column, writing up to kCellsPastDrawn
  // cells past them: when the row from the cursor on holds only the blank
  // that rows past the width hold too (Cell{}), so that DrewCellsAtCursor
  // can put it back; nullptr otherwise.
  // The cells past come from the row itself, so the widest screens (past
  // kMaxScreenColumns - kCellsPastDrawn) take the other way.
  Cell* BlankCellsAtCursor() {
    const std::size_t index = RingIndex(row_);
    if (blanks_[index] != kPlainBlank || drawn_to_[index] > column_ - 1 ||
        columns_ > static_cast<int>(kMaxScreenColumns - kCellsPastDrawn)) {
      return nullptr;
    }
    return rows_[index].data() + (column_ - 1);
  }
  // After count cells were drawn at BlankCellsAtCursor (count as for
  // DrawCellsWithinRow): the cursor moves on past them, and the cells
  // after them are blanks again.
  void DrewCellsAtCursor(std::size_t count) {
    const std::size_t index = RingIndex(row_);
    Cell* const past = rows_[index].data() + (column_ - 1) + count;
    // Nothing was drawn past the cursor: the row is drawn on up to them.
    if (count > 0) drawn_to_[index] = column_ - 1 + static_cast<int>(count);
    for (std::size_t k = 0; k < kCellsPastDrawn; ++k) {
      std::memcpy(static_cast<void*>(past + k), &kPlainBlank,
                  sizeof kPlainBlank);
    }
    column_ += static_cast<int>(count);
  }
  // Cells first_column to last_column of row blank in the current colours,
  // clipped to the screen; the cursor stays.
  void Erase(int row, int first_column, int last_column);
  // Cursor to column 1 of the next row; on row 25 the screen scrolls up.
  void NewLine();
  // As above, but a row that scrolls in is all scrolled_in cells instead
  // of blanks in the current colours.  Inline: a document scrolls by a
  // line at a time.
  void NewLine(Cell scrolled_in) {
    column_ = 1;
    if (row_ == kScreenRows) {
      ScrollUp(CellWord(scrolled_in));
    } else {
      ++row_;
    }
  }

  // Rows and columns count from 1.
  const Cell& At(int row, int column) const {
    return RowAt(row)[static_cast<std::size_t>(column - 1)];
  }
  // The row's cells, without a copy: valid until the screen next changes
  // (after a scroll the same storage holds another row).
  const ScreenRow& Row(int row) const { return RowAt(row); }
  // How many cells of the row, from column 1, may hold other than a space
  // (in whatever colours): those drawn on since the row was last blanked,
  // or all of them when it was blanked with another character.
  int DrawnCellCount(int row) const {
    const std::size_t index = RingIndex(row);
    return std::bit_cast<Cell>(blanks_[index]).character == ' '
               ? std::min(drawn_to_[index], columns_)
               : columns_;
  }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  int Columns() const { return columns_; }
  Attribute Colours() const { return colours_; }

  // Equal when they show the same: the same cells, cursor and colours.
  friend bool operator==(const ScreenModel& a, const ScreenModel& b);

 private:
  // Screen row 1-25 in the ring.
  std::size_t RingIndex(int row) const {
    int index = top_ + row - 1;
    if (index >= kScreenRows) index -= kScreenRows;
    return static_cast<std::size_t>(index);
  }
  const ScreenRow& RowAt(int row) const { return rows_[RingIndex(row)]; }
  // The count cells of row from column on, to be drawn on: the row's
  // cells from there on are no longer all its blank.
  Cell* DrawnCells(int row, int column, std::size_t count) {
    const std::size_t index = RingIndex(row);
    drawn_to_[index] =
        std::max(drawn_to_[index], column - 1 + static_cast<int>(count));
    return rows_[index].data() + (column - 1);
  }
  // Write, for a text that reaches the end of the row.
  void WriteToRowEnd(std::string_view text);
  // The word of cell, computed from its fields (why: bench/RESULTS.md).
  static constexpr std::uint32_t CellWord(Cell cell) {
    constexpr std::size_t kColours = offsetof(Cell, colours);
    return std::uint32_t{cell.character}
               << CellByteShift(offsetof(Cell, character)) |
           std::uint32_t{cell.colours.foreground}
               << CellByteShift(kColours + offsetof(Attribute, foreground)) |
           std::uint32_t{cell.colours.blink}
               << CellByteShift(kColours + offsetof(Attribute, blink)) |
           std::uint32_t{cell.colours.background}
               << CellByteShift(kColours + offsetof(Attribute, background));
  }
  // Each byte of text into the next cell, in the colours whose cell word
  // (with character 0) is colours: two cells a store, four bytes a load
  // (a text between two colour codes is a word of a few bytes).
  static void DrawText(Cell* cells, std::string_view text,
                       std::uint32_t colours) {
    static_assert(sizeof(Cell) == sizeof(std::uint32_t));
    constexpr int kShift = CellByteShift(offsetof(Cell, character));
    const std::uint64_t two_colours = std::uint64_t{colours} << 32 | colours;
    // Characters a and b, in this order, as two cells' words.
    const auto pair = [&](std::uint64_t a, std::uint64_t b) {
      const std::uint64_t word =
          two_colours | (std::endian::native == std::endian::little
                             ? a << kShift | b << (32 + kShift)
                             : a << (32 + kShift) | b << kShift);
      return word;
    };
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      std::array<unsigned char, 4> four{};
      std::memcpy(four.data(), bytes + i, four.size());
      const std::uint64_t first = pair(four[0], four[1]);
      const std::uint64_t second = pair(four[2], four[3]);
      std::memcpy(static_cast<void*>(cells + i), &first, sizeof first);
      std::memcpy(static_cast<void*>(cells + i + 2), &second, sizeof second);
    }
    if (i + 2 <= size) {
      const std::uint64_t two = pair(static_cast<unsigned char>(bytes[i]),
                                     static_cast<unsigned char>(bytes[i + 1]));
      std::memcpy(static_cast<void*>(cells + i), &two, sizeof two);
      i += 2;
    }
    if (i < size) {
      const std::uint32_t word =
          colours | std::uint32_t{static_cast<unsigned char>(bytes[i])}
                        << kShift;
      std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
    }
  }
  // The word of the blank a fresh screen and a scrolled-in row of
  // NewLine(Cell{}) hold.
  static constexpr std::uint32_t kPlainBlank =
      std::bit_cast<std::uint32_t>(Cell{});
  // Cursor to column 1 of the next row, scrolling on row 25.
  void NextRow();
  // Row 1 leaves the screen; a row of blank (a cell's word) comes in.
  void ScrollUp(std::uint32_t blank);

  // The rows are a ring whose row 1 is rows_[top_]: a scroll moves top_
  // on and blanks one row, instead of copying the 24 others up, which a
  // long file scrolling by would do for every line.
  std::array<ScreenRow, kScreenRows> rows_{};
  // For each row of the ring, the cell word it was last filled with (by a
  // scroll or a clear) and how many cells from its start may have been
  // drawn on since: the next scroll that fills it with the same blank
  // blanks only those (most lines are shorter than the screen is wide).
  std::array<std::uint32_t, kScreenRows> blanks_ = [] {
    std::array<std::uint32_t, kScreenRows> blanks{};
    blanks.fill(CellWord(Cell{}));
    return blanks;
  }();
  std::array<int, kScreenRows> drawn_to_{};
  int top_ = 0;
  int row_ = 1;
  int column_ = 1;
  int columns_ = kScreenColumns;
  Attribute colours_;
  // CellWord of character 0 in colours_, for drawing.
  std::uint32_t colours_word_ = CellWord(Cell{0, Attribute{}});
};

// n in a field of format.size() columns (format is a run of "#"):
// right-aligned and blank-filled, a minus sign taking a column.  A number
// that needs more columns is "%" followed by all its digits, so a value is
// never shown cut short.
std::string NumberUsing(std::string_view format, std::int64_t n);

// The widest format ShortNumberUsing takes, and the room it writes in: a
// field that wide, or "%" and the 20 characters of the lowest value.
inline constexpr std::size_t kShortNumberField = 32;
using ShortNumberRoom = std::array<char, kShortNumberField>;
// NumberUsing's characters without a string made, for a format of at most
// kShortNumberField columns (the counter that shows every line): a view of
// room, valid while room is.
std::string_view ShortNumberUsing(std::string_view format, std::int64_t n,
                                  ShortNumberRoom& room);

}  // namespace quillpod
