/*
 * Keeps a text screen as one flat array of cells, row after row, with a 1-based cursor and current
 * colours that written and blanked cells take. Write stores characters at the cursor and, like
 * NewLine, leaves a row through NextRow, which scrolls when the cursor is already on the bottom
 * row. Locate and SetColour check their arguments before storing them.
 */
#include "console/screen_model.h"

#include <algorithm>
#include <charconv>

#include "program/runtime_failure.h"

namespace quillpod {

void ScreenModel::ClearScreen() {
  cells_.fill(Cell{' ', colours_});
  row_ = 1;
  column_ = 1;
}

void ScreenModel::SetColour(FailureAddress at, int foreground) {
  SetColour(at, foreground, colours_.background);
}

// Foreground 16 to 31 is colour 0 to 15 with blink, so 30 gives 14 blinking. Backgrounds 8 to 15
// are accepted but keep only their low 3 bits, so 12 becomes 4.
void ScreenModel::SetColour(FailureAddress at, int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    RaiseFailure(dos_error::kIllegalFunctionCall, at);
  }
  colours_.foreground = static_cast<std::uint8_t>(foreground & 15);
  colours_.blink = foreground >= 16;
  colours_.background = static_cast<std::uint8_t>(background & 7);
}

void ScreenModel::Locate(FailureAddress at, int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    RaiseFailure(dos_error::kIllegalFunctionCall, at);
  }
  row_ = row;
  column_ = column;
}

void ScreenModel::Write(std::string_view text) {
  const auto rest_of_row =
      static_cast<std::size_t>(kScreenColumns - column_ + 1);
  // Text too long for the rest of the row but not for a whole one moves down unbroken: with 80
  // columns, five characters at column 78 start on the next row.
  if (text.size() > rest_of_row && text.size() <= kScreenColumns) NextRow();
  for (char byte : text) {
    cells_[Index(row_, column_)] =
        Cell{static_cast<unsigned char>(byte), colours_};
    if (column_ == kScreenColumns) {
      NextRow();
    } else {
      ++column_;
    }
  }
}

void ScreenModel::NewLine() { NextRow(); }

void ScreenModel::Erase(int row, int first_column, int last_column) {
  if (row < 1 || row > kScreenRows) return;
  first_column = std::max(first_column, 1);
  last_column = std::min(last_column, kScreenColumns);
  if (first_column > last_column) return;
  std::fill(cells_.begin() + Index(row, first_column),
            cells_.begin() + Index(row, last_column) + 1, Cell{' ', colours_});
}

ScreenRow ScreenModel::Row(int row) const {
  ScreenRow cells;
  std::copy_n(cells_.begin() + Index(row, 1), kScreenColumns, cells.begin());
  return cells;
}

void ScreenModel::WriteNumberUsing(std::string_view format, std::int64_t n) {
  Write(NumberUsing(format, n));
}

void ScreenModel::NextRow() {
  column_ = 1;
  if (row_ == kScreenRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void ScreenModel::ScrollUp() {
  // The ranges overlap; a forward copy works because the destination lies before the source.
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', colours_});
}

std::string NumberUsing(std::string_view format, std::int64_t n) {
  char digits[24];
  // 24 bytes hold every 64-bit value, so to_chars cannot fail.
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  const std::string_view number(digits, static_cast<std::size_t>(end - digits));
  // Only the format's length counts: in "####", 17 gets two leading spaces and 12345 becomes
  // %12345.
  if (number.size() > format.size()) return "%" + std::string(number);
  return std::string(format.size() - number.size(), ' ') + std::string(number);
}

}  // namespace quillpod
