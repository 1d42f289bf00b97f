// The keys QUILLPOD.CFG knows, and the one a misspelt key was probably
// meant to be.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillpod {

inline constexpr std::array<std::string_view, 5> kSettingKeys = {
    "PELGAR", "BBSID", "SYSOP", "CHARSET", "WRAP"};

// The edits that turn one word into the other: a byte put in, left out or
// changed, or two neighbours swapped (CHARSTE is one from CHARSET).
int SpellingDistance(std::string_view a, std::string_view b);

// The known key (of `keys`) closest to `key` when it is close enough to be
// a slip of the keyboard: at most two edits, and fewer than half the
// known key's letters (WARP is WRAP; XY is nothing).  Nothing for a key
// that is itself one of them.
std::optional<std::string_view> CloseKey(
    std::string_view key,
    const std::array<std::string_view, 5>& keys = kSettingKeys);

}  // namespace quillpod
