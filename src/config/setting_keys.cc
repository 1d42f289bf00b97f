#include "config/setting_keys.h"

#include <algorithm>
#include <vector>

namespace quillpod {
namespace {

constexpr int kMostEdits = 2;

}  // namespace

int SpellingDistance(std::string_view a, std::string_view b) {
  // Three rows of the classic table: the one being filled and the two
  // before it (a swap looks two back).
  const std::size_t width = b.size() + 1;
  std::vector<int> two_back(width), one_back(width), row(width);
  for (std::size_t j = 0; j < width; ++j) one_back[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j < width; ++j) {
      const int change = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] =
          std::min({one_back[j] + 1, row[j - 1] + 1, one_back[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], two_back[j - 2] + 1);
      }
    }
    std::swap(two_back, one_back);
    std::swap(one_back, row);
  }
  return one_back[b.size()];
}

std::optional<std::string_view> CloseKey(
    std::string_view key, const std::array<std::string_view, 5>& keys) {
  std::optional<std::string_view> closest;
  int best = kMostEdits + 1;
  for (const std::string_view known : keys) {
    // A key far longer or shorter is no slip; a key of 32750 bytes is not
    // compared byte by byte.
    const std::size_t longer = std::max(key.size(), known.size());
    const std::size_t shorter = std::min(key.size(), known.size());
    if (longer - shorter > kMostEdits) continue;
    const int distance = SpellingDistance(key, known);
    if (distance == 0) return std::nullopt;
    if (distance < best && 2 * distance < static_cast<int>(known.size())) {
      best = distance;
      closest = known;
    }
  }
  return closest;
}

}  // namespace quillpod
