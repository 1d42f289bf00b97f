#include "display/display_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillpod {
namespace {

TEST(DisplayCodes, LengthOfTheCodeAtTheStart) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"@X0E", 4},    {"@X1fmore", 4},  {"@XAB", 4},    {"@x0E", 0},
      {"@X0G", 0},    {"@X0", 0},       {"@CLS@", 5},   {"@cls@", 0},
      {"@PAUSE@", 7}, {"@MOREON@x", 8}, {"@OTHER@", 0}, {"@CLS", 0},
      {"X0E", 0},     {"@", 0},         {"", 0},        {" @X0E", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayCodeLength(c.text), c.length) << c.text;
  }
}

TEST(DisplayCodes, TabMovesToTheNextMultipleOfEight) {
  struct Case {
    int column;
    int after;
  };
  const std::vector<Case> cases = {
      {1, 9}, {2, 9}, {8, 9}, {9, 17}, {16, 17}, {17, 25}, {73, 81}, {80, 81},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnAfterTab(c.column), c.after) << c.column;
  }
}

// The attribute byte of a whole colour code: background digit high (8-F
// blink), foreground low, hex digits in either case; -1 for anything else.
TEST(DisplayCodes, ColourCodeByteIsTheAttributeByte) {
  struct Case {
    const char* text;
    int byte;
  };
  const std::vector<Case> cases = {
      {"@X0B", 0x0B}, {"@X1F and on", 0x1F}, {"@Xf0", 0xF0},
      {"@X8c", 0x8C}, {"@XFF", 0xFF},        {"@X1", -1},
      {"@X1G", -1},   {"@x1F", -1},          {"X1F", -1},
      {"", -1},       {"@CLS@", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourCodeByte(c.text), c.byte) << c.text;
  }
}

// The fast path's reading of four bytes gives every code ColourCodeByte
// gives, and none where it gives none: every four of bytes that make or
// nearly make a code (the digits' edges in either case, a NUL, a byte
// from 0x80).
TEST(DisplayCodes, ColourCodeByteOfFourAsColourCodeByte) {
  const std::string bytes = {'@', 'X', 'x', '0', '9', '/', ':',  'A',
                             'F', 'G', 'a', 'f', 'g', ' ', '\0', '\xC0'};
  for (const char a : bytes) {
    for (const char b : bytes) {
      for (const char c : bytes) {
        for (const char d : bytes) {
          const std::string four = {a, b, c, d};
          const int expected = ColourCodeByte(four);
          const int code = ColourCodeByteOfFour(four.data());
          EXPECT_EQ(code < 0 ? -1 : code, expected) << four;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillpod
