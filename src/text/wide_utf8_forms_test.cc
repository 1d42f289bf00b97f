// The sixty-four-byte steps of UTF-8 lines called directly: where they
// stop, what they write and that they write nothing past it.  The
// conversion tests (utf8_text_test.cc) compare whole lines with the
// eight-byte steps.
#include "text/wide_utf8_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/wide_steps.h"

namespace quillpod {
namespace {

// No expected output below holds this byte, so an overrun shows as a changed filler.
constexpr char kUntouched = '\xEE';

TEST(WideUtf8Forms, StepsOfSixtyFour) {
  // Without the steps compiled in, TakeFormsWide hands `from` back unchanged, and on a processor
  // lacking the instructions it must not be called: hence a skip, not a failure.
  if (!MachineHasWideSteps()) {
    GTEST_SKIP() << "no AVX-512 byte compress and permutes on this machine";
  }
  // Two bytes short of a step: a two-byte letter after it fills the step exactly, and one more "a"
  // pushes that letter across the step's end.
  const std::string a62(62, 'a');
  struct Case {
    const char* name;
    std::string utf8;
    std::size_t read;   // where the steps stop
    std::string cp437;  // what they wrote
  };
  // A step converts whole or not at all, so "ab" before a four-byte sequence gives read 0, while
  // "ab" before a lone \xC3 gives 2: the cut shortens that step to two bytes, and the next,
  // starting at the cut, has nothing whole to take. With 63 letters before a quote, the first step
  // takes 63 bytes and the second the quote's three: 66 read, 64 written.
  const std::vector<Case> cases = {
      {"ASCII, short of a step", "ab\tc", 4, "ab\tc"},
      {"ASCII, a step and more", std::string(70, 'q'), 70,
       std::string(70, 'q')},
      {"accents and quotes",
       "\xC3\xA9t\xC3\xA9 \xE2\x80\x9Cl\xE2\x80\x99"
       "a\xE2\x80\x9D \xC2\xA0",
       20, "\x82t\x82 \"l'a\" \xFF"},
      {"one-byte forms beyond the two blocks", "\xC4\x8D\xE2\x95\x90\xC5\x82",
       7, "c\xCDl"},
      {"a letter that ends the step", a62 + "\xC3\xA9", 64, a62 + "\x82"},
      {"a letter that the step's end cuts", a62 + "a\xC3\xA9", 65,
       a62 + "a\x82"},
      {"a quote that ends the step", a62.substr(1) + "\xE2\x80\x9C", 64,
       a62.substr(1) + "\""},
      {"a quote cut after its first byte", a62 + "a\xE2\x80\x9C", 66,
       a62 + "a\""},
      {"a quote cut after its second byte", a62 + "\xE2\x80\x9C", 65,
       a62 + "\""},
      {"a sequence cut by the line's end", "ab\xC3", 2, "ab"},
      {"a sequence cut by the line's end at a step's end", a62 + "a\xE2\x80",
       63, a62 + "a"},
      {"a cut sequence before one the line's end cuts", "\xE2\x80\xE2\x80", 0,
       ""},
      {"a cut sequence before one the step's end cuts",
       a62.substr(2) + "\xE2\x80\xE2\x80\x9C", 0, ""},
      {"four bytes", "ab\xF0\x9F\x98\x80", 0, ""},
      {"four bytes in the second step",
       std::string(64, 'b') + "\xF0\x9F\x98\x80", 64, std::string(64, 'b')},
      {"a combining accent", "e\xCC\x81", 0, ""},
      {"a form of three bytes", "\xE2\x80\xA6", 0, ""},
      {"an invisible character", "a\xC2\xAD", 0, ""},
      {"a character without a form", "\xE4\xB8\xAD", 0, ""},
      {"overlong two bytes", "\xC1\xBF", 0, ""},
      {"overlong three bytes", "\xE0\x83\xA9", 0, ""},
      {"overlong quote", "\xE0\x81\x9C", 0, ""},
      {"a surrogate", "\xED\xA0\x80", 0, ""},
      {"a stray continuation byte", "a\x80", 0, ""},
      {"a lead byte followed by ASCII",
       "\xC3"
       "A",
       0, ""},
      {"two leads", "\xC3\xC3\xA9", 0, ""},
      {"a byte that starts nothing", "a\xFF", 0, ""},
  };
  for (const Case& c : cases) {
    // No character's form is longer than its sequence, so the input's size is room enough; the
    // sixteen bytes more are there to catch a store past the end.
    std::string out(c.utf8.size() + 16, kUntouched);
    const FormsTaken taken = TakeFormsWide(c.utf8, {}, out.data());
    EXPECT_EQ(taken.read, c.read) << c.name;
    // Fatal, unlike the check before it: the comparisons below cut out at taken.written, which
    // must be right first.
    ASSERT_EQ(taken.written, c.cp437.size()) << c.name;
    EXPECT_EQ(out.substr(0, taken.written), c.cp437) << c.name;
    // Nothing past the bytes converted, but for a step it gave up on.
    if (c.read == c.utf8.size()) {
      EXPECT_EQ(out.substr(taken.written),
                std::string(out.size() - taken.written, kUntouched))
          << c.name;
    }
  }
}

TEST(WideUtf8Forms, StartsWhereItIsToldAndKeepsWhatCameBefore) {
  if (!MachineHasWideSteps()) {
    GTEST_SKIP() << "no AVX-512 byte compress and permutes on this machine";
  }
  const std::string utf8 =
      "\xC3\xA9\xC3\xA9"
      "ab\xC3\xA9";
  std::string out = "XY" + std::string(16, kUntouched);
  // Starts at "ab", past two letters of two bytes each, and writes after "XY": four bytes read
  // become three, so read ends at 8 and written at 5.
  const FormsTaken taken = TakeFormsWide(utf8, {4, 2}, out.data());
  EXPECT_EQ(taken.read, utf8.size());
  EXPECT_EQ(taken.written, 5U);
  EXPECT_EQ(out.substr(0, 6), "XYab\x82" + std::string(1, kUntouched));
}

}  // namespace
}  // namespace quillpod
