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

TEST(PlainScreenText, BlankScreenIsNoText) {
  EXPECT_EQ(PlainScreenText(ScreenModel()), "");
}
}  // namespace
}  // namespace quillpod
