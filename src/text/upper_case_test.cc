// Upper-casing: the ASCII letters and the code page 437 accented letters
// that have a capital.
#include "text/upper_case.h"

#include <string>

#include "gtest/gtest.h"

namespace quillpod {
namespace {

TEST(UpperCaseTest, LettersAndTheAccentedCapitalsOnly) {
  EXPECT_EQ(UpperCase("news.txt 1-9 [~]"), "NEWS.TXT 1-9 [~]");
  // ä ö ü é ñ å ç become Ä Ö Ü É Ñ Å Ç; à (133) has no capital and stays.
  EXPECT_EQ(UpperCase("\x84\x94\x81\x82\xA4\x86\x87\x85"),
            "\x8E\x99\x9A\x90\xA5\x8F\x80\x85");
  EXPECT_EQ(UpperCase("  x\t"), "  X\t");
}

}  // namespace
}  // namespace quillpod
