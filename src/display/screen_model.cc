#include "display/screen_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "program/runtime_failure.h"

namespace quillpod {
namespace {

// Cells are written and filled as whole 4-byte words, for speed
// (bench/RESULTS.md): a Cell is exactly one word and may be copied so.
static_assert(sizeof(Cell) == sizeof(std::uint32_t));
static_assert(std::is_trivially_copyable_v<Cell>);

// Sets the count cells that start at cells to the cell whose word is word:
// sixteen cells a copy (a scroll blanks a whole line's cells for every
// line), then eight, then one by one.  Inline: a call for each scroll costs as
// much as a line's sixteen-cell steps.
inline void FillCells(Cell* cells, std::size_t count, std::uint32_t word) {
  std::size_t i = 0;
  // Sixteen stores of the word, which the compiler makes four of a vector:
  // no copy of them from the stack (and no stack guard for them).
  for (; i + 16 <= count; i += 16) {
    for (std::size_t k = 0; k < 16; ++k) {
      std::memcpy(static_cast<void*>(cells + i + k), &word, sizeof word);
    }
  }
  for (; i + 8 <= count; i += 8) {
    for (std::size_t k = 0; k < 8; ++k) {
      std::memcpy(static_cast<void*>(cells + i + k), &word, sizeof word);
    }
  }
  for (; i < count; ++i) {
    std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
  }
}

// "00" to "99", two digits at a time for ShortNumberUsing.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

}  // namespace

ScreenModel::ScreenModel(int columns)
    : columns_(std::clamp(columns, 1, kMaxScreenColumns)) {}

void ScreenModel::ClearScreen() {
  const std::uint32_t blank = CellWord(Cell{' ', colours_});
  for (ScreenRow& row : rows_) {
    FillCells(row.data(), static_cast<std::size_t>(columns_), blank);
  }
  blanks_.fill(blank);
  drawn_to_.fill(0);
  row_ = 1;
  column_ = 1;
}

void ScreenModel::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, columns_);
}

void ScreenModel::SetColour(FailureAddress at, int foreground) {
  SetColour(at, foreground, colours_.background);
}

void ScreenModel::SetColour(FailureAddress at, int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    RaiseFailure(dos_error::kIllegalFunctionCall, at);
  }
  SetColours(Attribute{static_cast<std::uint8_t>(foreground & 15),
                       foreground >= 16,
                       static_cast<std::uint8_t>(background & 7)});
}

void ScreenModel::Locate(FailureAddress at, int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > columns_) {
    RaiseFailure(dos_error::kIllegalFunctionCall, at);
  }
  MoveCursor(row, column);
}

void ScreenModel::WriteToRowEnd(std::string_view text) {
  const auto rest_of_row = static_cast<std::size_t>(columns_ - column_ + 1);
  if (text.size() > rest_of_row &&
      text.size() <= static_cast<std::size_t>(columns_)) {
    NextRow();
  }
  while (!text.empty()) {
    // The part that fits the row at once; after the last column, the next
    // row.
    const auto room = static_cast<std::size_t>(columns_ - column_ + 1);
    const std::size_t count = std::min(room, text.size());
    DrawText(DrawnCells(row_, column_, count), text.substr(0, count),
             colours_word_);
    text.remove_prefix(count);
    if (count == room) {
      NextRow();
    } else {
      column_ += static_cast<int>(count);
    }
  }
}

void ScreenModel::NewLine() { NextRow(); }

void ScreenModel::Erase(int row, int first_column, int last_column) {
  if (row < 1 || row > kScreenRows) return;
  first_column = std::max(first_column, 1);
  last_column = std::min(last_column, columns_);
  if (first_column > last_column) return;
  const auto count = static_cast<std::size_t>(last_column - first_column + 1);
  FillCells(DrawnCells(row, first_column, count), count,
            CellWord(Cell{' ', colours_}));
}

void ScreenModel::NextRow() { NewLine(Cell{' ', colours_}); }

void ScreenModel::ScrollUp(std::uint32_t blank) {
  // Row 1 leaves the screen; its storage comes back as row 25.
  top_ = static_cast<int>(RingIndex(2));
  const std::size_t index = RingIndex(kScreenRows);
  // The cells past those drawn on hold the blank already: filled eight at
  // a time up to the width, with no cell by cell rest.
  const int count = blanks_[index] == blank
                        ? std::min(columns_, (drawn_to_[index] + 7) & ~7)
                        : columns_;
  FillCells(rows_[index].data(), static_cast<std::size_t>(count), blank);
  blanks_[index] = blank;
  drawn_to_[index] = 0;
}

bool operator==(const ScreenModel& a, const ScreenModel& b) {
  if (a.row_ != b.row_ || a.column_ != b.column_ || a.columns_ != b.columns_ ||
      a.colours_ != b.colours_) {
    return false;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    if (a.RowAt(row) != b.RowAt(row)) return false;
  }
  return true;
}

std::string NumberUsing(std::string_view format, std::int64_t n) {
  ShortNumberRoom room;
  if (format.size() <= kShortNumberField) {
    return std::string(ShortNumberUsing(format, n, room));
  }
  // Every number fits the field's last kShortNumberField columns.
  const std::size_t blanks = format.size() - kShortNumberField;
  return std::string(blanks, ' ') +
         std::string(ShortNumberUsing(format.substr(blanks), n, room));
}

std::string_view ShortNumberUsing(std::string_view format, std::int64_t n,
                                  ShortNumberRoom& room) {
  static_assert(kShortNumberField >= 21, "room for % and the lowest value");
  char* const end = room.data() + room.size();
  char* first = end;
  // The digits from the last on, two at a time, of the magnitude as
  // unsigned: the lowest value has no positive twin.
  std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  for (; magnitude >= 100; magnitude /= 100) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * (magnitude % 100)], 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * magnitude], 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  if (n < 0) *--first = '-';
  const auto size = static_cast<std::size_t>(end - first);
  if (size > format.size()) {
    *--first = '%';
    return {first, size + 1};
  }
  char* const field = end - format.size();
  std::fill(field, first, ' ');
  return {field, format.size()};
}

}  // namespace quillpod
