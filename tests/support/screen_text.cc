/*
 * Turns rows of the model screen into strings of character bytes, with columns counted from 1 and
 * both ends included.
 */
#include "support/screen_text.h"

namespace quillpod::testing {

std::string RowBytes(const ::quillpod::ScreenRow& row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(row[column - 1].character);
  }
  return text;
}

std::string RowBytes(const ScreenModel& screen, int row, int first, int last) {
  return RowBytes(screen.Row(row), first, last);
}

std::string TrimmedRowBytes(const ScreenModel& screen, int row) {
  std::string text = RowBytes(screen, row);
  // On an all-blank row npos + 1 wraps to 0, so everything is erased.
  return text.erase(text.find_last_not_of(' ') + 1);
}

}  // namespace quillpod::testing
