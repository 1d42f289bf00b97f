#include "config/setting_keys.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace quillpod {
namespace {

TEST(SettingKeysTest, TheKeyAMisspeltKeyWasMeantToBe) {
  struct Case {
    std::string key;
    std::optional<std::string_view> meant;
  };
  const std::vector<Case> cases = {
      {"CHARSTE", "CHARSET"},  // two neighbours swapped: one edit
      {"WARP", "WRAP"},
      {"SYSOPP", "SYSOP"},   // one put in
      {"SYSO", "SYSOP"},     // one left out
      {"PELAGR", "PELGAR"},  // swapped
      {"BBSIDD", "BBSID"},
      {" SYSOP", "SYSOP"},    // a blank in front
      {"CHRSTE", "CHARSET"},  // two edits
      {"WR", std::nullopt},   // two edits, but half of WRAP
      {"WRAPPED", std::nullopt},
      {"NAME", std::nullopt},
      {"", std::nullopt},
      {"SYSOP", std::nullopt},  // a known key is no misspelling
      {std::string(32750, 'K'), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CloseKey(c.key), c.meant) << c.key.substr(0, 20);
  }
}

TEST(SettingKeysTest, SpellingDistance) {
  EXPECT_EQ(SpellingDistance("CHARSET", "CHARSET"), 0);
  EXPECT_EQ(SpellingDistance("CHARSTE", "CHARSET"), 1);
  EXPECT_EQ(SpellingDistance("CA", "ABC"), 3);  // no swap and insert at once
  EXPECT_EQ(SpellingDistance("", "WRAP"), 4);
  EXPECT_EQ(SpellingDistance("KITTEN", "SITTING"), 3);
}

}  // namespace
}  // namespace quillpod
