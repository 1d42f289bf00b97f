// The bytes the model screen holds, for tests to compare with text.
#pragma once

#include <string>

#include "display/screen_model.h"

namespace quillpod::testing {

// The character bytes of a row, columns first to last.
std::string RowBytes(const ::quillpod::ScreenRow& row, int first = 1,
                     int last = kScreenColumns);
std::string RowBytes(const ScreenModel& screen, int row, int first = 1,
                     int last = kScreenColumns);

// A row's bytes with its trailing blanks left off.
std::string TrimmedRowBytes(const ScreenModel& screen, int row);

}  // namespace quillpod::testing
