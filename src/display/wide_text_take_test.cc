#include "display/wide_text_take.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>

#include "text/wide_steps.h"

namespace quillpod {
namespace {

// A take's result: the characters of the cells drawn, where it stopped,
// and whether every cell drawn has the colours given and every cell past
// them is as it was.
struct Took {
  std::string characters;
  std::size_t at = 0;
  bool ended = false;
  bool cells_as_given = true;

  friend bool operator==(const Took&, const Took&) = default;
};

constexpr std::size_t kDrawnBefore = 3;
constexpr Attribute kColours{14, true, 1};
// What the cells hold before the take: none that a take draws.
constexpr Cell kUntouched{0xFE, Attribute{2, false, 4}};

Took Take(const std::string& bytes, std::size_t room) {
  std::array<Cell, kMaxScreenColumns> cells;
  cells.fill(kUntouched);
  const auto colours = std::bit_cast<std::uint32_t>(Cell{0, kColours});
  const WideTaken taken =
      TakeTextsWide(bytes, 0, '@', colours, cells.data(), kDrawnBefore, room);
  Took took{"", taken.at, taken.ended, true};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool drawn = i >= kDrawnBefore && i < taken.cells;
    if (drawn) took.characters += static_cast<char>(cells[i].character);
    const Cell expected =
        drawn ? Cell{cells[i].character, kColours} : kUntouched;
    if (cells[i] != expected) took.cells_as_given = false;
  }
  return took;
}

struct TakeCase {
  const char* name;
  std::string bytes;
  std::size_t room;
  Took took;
};

std::string Letters(std::size_t count) {
  std::string letters;
  for (std::size_t i = 0; i < count; ++i) {
    letters += static_cast<char>('a' + i % 26);
  }
  return letters;
}

TEST(WideTextTake, StepsOfSixtyFour) {
  if (!MachineHasWideSteps()) {
    GTEST_SKIP() << "this machine has no AVX-512 byte compress";
  }
  const std::string pad(70, 'z');
  const TakeCase cases[] = {
      {"TextsAndCodesToALineEnd",
       "ab@X1Fcd@X9f e\r\n" + pad,
       200,
       {"abcd e", 14, true, true}},
      // Lower case x is left to the lexer, which reads what it is.
      {"ALowerCaseX", "ab@x1Fcd" + pad, 200, {"ab", 2, true, true}},
      {"TwoStartBytes", "@@X0Eab" + pad, 200, {"", 0, true, true}},
      {"AStartByteOfNoCode", "ab@X1Gcd" + pad, 200, {"ab", 2, true, true}},
      {"ACodeCutShort", "ab@X1\r\n" + pad, 200, {"ab", 2, true, true}},
      {"ControlBytes", "a\tb" + pad, 200, {"a", 1, true, true}},
      {"HighBytesAreText",
       "\x80\xff\xb0@X07\x7f\x1f" + pad,
       200,
       {"\x80\xff\xb0\x7f", 8, true, true}},
      // 64 bytes and no end: the next step reads from byte 64.
      {"AWholeStep",
       Letters(64) + "\r\n" + pad,
       200,
       {Letters(64), 64, true, true}},
      // A code in a step's last three bytes ends in the next one.
      {"ACodeAcrossTheStepsEnd",
       Letters(61) + "@X1F" + "xy\r\n" + pad,
       200,
       {Letters(61) + "xy", 67, true, true}},
      {"ACodeAtTheStepsLastByte",
       Letters(63) + "@X1F" + "xy\r\n" + pad,
       200,
       {Letters(63) + "xy", 69, true, true}},
      // What would reach room is left to the eight-byte steps, at once.
      {"TextsThatReachRoom",
       Letters(10) + "\r\n" + pad,
       13,
       {"", 0, false, true}},
      {"TextsJustBeforeRoom",
       Letters(9) + "\r\n" + pad,
       13,
       {Letters(9), 9, true, true}},
      // Fewer bytes than a step and a code's reach: nothing taken.
      {"NearTheEnd", Letters(66), 200, {"", 0, false, true}},
      {"AStepAndThenNearTheEnd",
       Letters(130),
       200,
       {Letters(64), 64, false, true}},
  };
  for (const TakeCase& c : cases) {
    EXPECT_EQ(Take(c.bytes, c.room), c.took) << c.name;
  }
}

}  // namespace
}  // namespace quillpod
