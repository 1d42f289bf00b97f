// Any sequence of console operations on the model screen, decoded from the
// bytes, with arguments reaching past both ends of their ranges.  After
// each one the cursor and every cell are in range; an operation fails
// (error 5) exactly when an argument is out of its documented range, and
// then changes nothing; those that succeed do what the model promises.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/screen_model.h"
#include "fuzz_support.h"
#include "program/runtime_failure.h"

namespace {

using quillpod::Attribute;
using quillpod::Cell;
using quillpod::FailureAddress;
using quillpod::kScreenColumns;
using quillpod::kScreenRows;
using quillpod::ScreenModel;
constexpr FailureAddress kAt = FailureAddress::kLabelPlace;

void CheckInvariants(const ScreenModel& screen) {
  QUILLPOD_FUZZ_CHECK(screen.CursorRow() >= 1 &&
                      screen.CursorRow() <= kScreenRows);
  QUILLPOD_FUZZ_CHECK(screen.CursorColumn() >= 1 &&
                      screen.CursorColumn() <= kScreenColumns);
  QUILLPOD_FUZZ_CHECK(screen.Colours().foreground <= 15);
  QUILLPOD_FUZZ_CHECK(screen.Colours().background <= 7);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Attribute colours = screen.At(row, column).colours;
      QUILLPOD_FUZZ_CHECK(colours.foreground <= 15);
      QUILLPOD_FUZZ_CHECK(colours.background <= 7);
    }
  }
}

// Runs an operation that may fail with error 5; returns whether it did,
// and checks that a failure left the screen as it was.
template <typename Operation>
bool Failed(ScreenModel& screen, Operation operation) {
  const ScreenModel before = screen;
  try {
    operation();
  } catch (const quillpod::RuntimeFailure& failure) {
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber ==
                        quillpod::dos_error::kIllegalFunctionCall);
    QUILLPOD_FUZZ_CHECK(failure.Address == kAt);
    QUILLPOD_FUZZ_CHECK(screen == before);
    return true;
  }
  return false;
}

void CheckColours(const ScreenModel& screen, int foreground, int background) {
  QUILLPOD_FUZZ_CHECK(screen.Colours().foreground == (foreground & 15));
  QUILLPOD_FUZZ_CHECK(screen.Colours().blink == (foreground >= 16));
  QUILLPOD_FUZZ_CHECK(screen.Colours().background == (background & 7));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider input(data, size);
  ScreenModel screen;
  CheckInvariants(screen);
  while (input.remaining_bytes() > 0) {
    const ScreenModel before = screen;
    const int row = before.CursorRow();
    const int column = before.CursorColumn();
    switch (input.ConsumeIntegralInRange(0, 6)) {
      case 0: {
        screen.ClearScreen();
        const Cell blank{' ', before.Colours()};
        for (int r = 1; r <= kScreenRows; ++r) {
          for (int c = 1; c <= kScreenColumns; ++c) {
            QUILLPOD_FUZZ_CHECK(screen.At(r, c) == blank);
          }
        }
        QUILLPOD_FUZZ_CHECK(screen.CursorRow() == 1);
        QUILLPOD_FUZZ_CHECK(screen.CursorColumn() == 1);
        break;
      }
      case 1: {
        const int foreground = input.ConsumeIntegralInRange(-3, 35);
        const bool failed =
            Failed(screen, [&] { screen.SetColour(kAt, foreground); });
        QUILLPOD_FUZZ_CHECK(failed == (foreground < 0 || foreground > 31));
        if (!failed)
          CheckColours(screen, foreground, before.Colours().background);
        break;
      }
      case 2: {
        const int foreground = input.ConsumeIntegralInRange(-3, 35);
        const int background = input.ConsumeIntegralInRange(-3, 18);
        const bool failed = Failed(
            screen, [&] { screen.SetColour(kAt, foreground, background); });
        QUILLPOD_FUZZ_CHECK(failed == (foreground < 0 || foreground > 31 ||
                                       background < 0 || background > 15));
        if (!failed) CheckColours(screen, foreground, background);
        break;
      }
      case 3: {
        const int to_row = input.ConsumeIntegralInRange(-2, kScreenRows + 3);
        const int to_column =
            input.ConsumeIntegralInRange(-2, kScreenColumns + 3);
        const bool failed =
            Failed(screen, [&] { screen.Locate(kAt, to_row, to_column); });
        QUILLPOD_FUZZ_CHECK(failed == (to_row < 1 || to_row > kScreenRows ||
                                       to_column < 1 ||
                                       to_column > kScreenColumns));
        if (!failed) {
          QUILLPOD_FUZZ_CHECK(screen.CursorRow() == to_row);
          QUILLPOD_FUZZ_CHECK(screen.CursorColumn() == to_column);
        }
        break;
      }
      case 4: {
        const std::string text = input.ConsumeRandomLengthString(200);
        screen.Write(text);
        const int length = static_cast<int>(text.size());
        // A text that ends before the last column stands where the cursor
        // was, in the current colours, and the cursor stands after it.
        if (column - 1 + length < kScreenColumns) {
          for (int i = 0; i < length; ++i) {
            QUILLPOD_FUZZ_CHECK(
                screen.At(row, column + i) ==
                (Cell{static_cast<unsigned char>(text[i]), before.Colours()}));
          }
          QUILLPOD_FUZZ_CHECK(screen.CursorRow() == row);
          QUILLPOD_FUZZ_CHECK(screen.CursorColumn() == column + length);
        }
        break;
      }
      case 5: {
        screen.NewLine();
        QUILLPOD_FUZZ_CHECK(screen.CursorColumn() == 1);
        if (row < kScreenRows) {
          QUILLPOD_FUZZ_CHECK(screen.CursorRow() == row + 1);
          for (int r = 1; r <= kScreenRows; ++r) {
            for (int c = 1; c <= kScreenColumns; ++c) {
              QUILLPOD_FUZZ_CHECK(screen.At(r, c) == before.At(r, c));
            }
          }
        } else {
          // Scrolled: every row moved up one, a blank row at the bottom.
          QUILLPOD_FUZZ_CHECK(screen.CursorRow() == kScreenRows);
          for (int r = 1; r < kScreenRows; ++r) {
            for (int c = 1; c <= kScreenColumns; ++c) {
              QUILLPOD_FUZZ_CHECK(screen.At(r, c) == before.At(r + 1, c));
            }
          }
          for (int c = 1; c <= kScreenColumns; ++c) {
            QUILLPOD_FUZZ_CHECK(screen.At(kScreenRows, c) ==
                                (Cell{' ', before.Colours()}));
          }
        }
        break;
      }
      case 6: {
        const std::string format(input.ConsumeIntegralInRange(0, 8), '#');
        const std::int64_t n = input.ConsumeIntegral<std::int64_t>();
        // Right-aligned in the field, or "%" and every digit: never cut.
        const std::string digits = std::to_string(n);
        const std::string shown = quillpod::NumberUsing(format, n);
        QUILLPOD_FUZZ_CHECK(
            shown ==
            (digits.size() > format.size()
                 ? "%" + digits
                 : std::string(format.size() - digits.size(), ' ') + digits));
        screen.Write(shown);
        break;
      }
    }
    CheckInvariants(screen);
  }
  return 0;
}
