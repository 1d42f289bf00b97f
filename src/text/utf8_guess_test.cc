#include "text/utf8_guess.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace quillpod {
namespace {

TEST(Utf8GuessTest, ValidUtf8) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"plain ASCII", true},
      {"Caf\xC3\xA9", true},
      {"\xE2\x80\x9Cquoted\xE2\x80\x9D", true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xC9\xCD\xBB", false},      // code page 437 "╔═╗"
      {"Caf\x82", false},           // code page 437 "é"
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xC9\xBB", true},           // "╔╗" happens to be valid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
  }
}

TEST(Utf8GuessTest, TheFirstLinesAboveAsciiDecide) {
  const auto looks = [](const std::vector<std::string>& lines) {
    Utf8Guess guess;
    for (const std::string& line : lines) guess.Look(line);
    return guess.LooksLikeUtf8();
  };
  EXPECT_TRUE(looks({"Hello", "Caf\xC3\xA9", "bye"}));
  EXPECT_FALSE(looks({"Hello", "bye"})) << "nothing above ASCII";
  EXPECT_FALSE(looks({}));
  // A valid line by chance, then the code page 437 line that shows it is
  // not UTF-8.
  EXPECT_FALSE(looks({"\xC9\xBB", "\xC9\xCD\xBB"}));
  // Past the lines looked at nothing changes the answer.
  std::vector<std::string> lines(Utf8Guess::kLinesLooked, "Caf\xC3\xA9");
  lines.push_back("Caf\x82");
  EXPECT_TRUE(looks(lines));
}

// A line's ASCII is passed over eight bytes a test: a code page 437 byte
// anywhere in a word, or in the bytes after the last whole word, is seen.
TEST(Utf8GuessTest, AByteAboveAsciiAtEveryPlaceIsSeen) {
  for (std::size_t at = 0; at < 25; ++at) {
    std::string line(25, 'a');
    line[at] = '\x82';
    Utf8Guess guess;
    guess.Look("Caf\xC3\xA9");
    guess.Look(line);
    EXPECT_FALSE(guess.LooksLikeUtf8()) << "at " << at;
  }
}

}  // namespace
}  // namespace quillpod
