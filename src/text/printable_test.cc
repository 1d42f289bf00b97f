// Control bytes: the C0 range and DEL, and nothing of code page 437 above.
#include "text/printable.h"

#include <string>

#include "gtest/gtest.h"

namespace quillpod {
namespace {

TEST(PrintableTest, ControlBytesAreTheC0RangeAndDel) {
  const struct {
    char byte;
    bool control;
  } cases[] = {
      {'\0', true},    {'\x1B', true},  {'\x1F', true},
      {'\x7F', true},  {' ', false},    {'~', false},
      {'\x80', false}, {'\x9B', false}, {'\xFF', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsControlByte(c.byte), c.control)
        << static_cast<int>(static_cast<unsigned char>(c.byte));
  }
}

TEST(PrintableTest, EachControlByteBecomesOneQuestionMark) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"UTF-8", "UTF-8"},
      {std::string("a\0b", 3), "a?b"},
      {"\x1B[2J\x07", "?[2J?"},
      {"\t\r\n\x7F", "????"},
      // Code page 437 letters and C1 bytes stay: they are glyphs here.
      {"\x82t\x9B\xE9", "\x82t\x9B\xE9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ControlsAsQuestionMarks(c.text), c.shown);
  }
}

}  // namespace
}  // namespace quillpod
