// The README's and the manual's lists of failure addresses are the
// program's list: every address the program can log, each once, and no
// number that is none.
#include <regex>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "program/failure_address.h"
#include "support/board.h"

namespace quillpod {
namespace {

std::set<unsigned> ProgramAddresses() {
  std::set<unsigned> addresses;
  for (const FailureAddress a : kAllFailureAddresses) {
    addresses.insert(static_cast<unsigned>(a));
  }
  return addresses;
}

// The numbers a list names: single ones and ranges "from-to", each number
// counted once; a number named twice makes the list wrong.
struct NamedAddresses {
  std::set<unsigned> numbers;
  int named_twice = 0;
  void Add(unsigned from, unsigned to) {
    for (unsigned n = from; n <= to; ++n) {
      if (!numbers.insert(n).second) ++named_twice;
    }
  }
};

std::string Section(const std::string& text, const std::string& start,
                    const std::string& end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return "";
  return text.substr(from, text.find(end, from) - from);
}

NamedAddresses Named(const std::string& section, const std::regex& row) {
  NamedAddresses named;
  for (std::sregex_iterator it(section.begin(), section.end(), row), end;
       it != end; ++it) {
    const auto from = static_cast<unsigned>(std::stoul((*it)[1]));
    named.Add(from, (*it)[2].matched
                        ? static_cast<unsigned>(std::stoul((*it)[2]))
                        : from);
  }
  return named;
}

TEST(Documentation, ReadmeListsEveryFailureAddress) {
  const std::string readme =
      testing::ReadFile(std::string(QUILLPOD_SOURCE_DIR) + "/README.md");
  const std::string table = Section(readme, "### Failure addresses", "\n## ");
  ASSERT_FALSE(table.empty());
  const NamedAddresses named =
      Named(table, std::regex("\n\\| ([0-9]+)(?:–([0-9]+))? \\|"));
  EXPECT_EQ(named.numbers, ProgramAddresses());
  EXPECT_EQ(named.named_twice, 0);
}

TEST(Documentation, ManualListsEveryFailureAddress) {
  const std::string manual =
      testing::ReadFile(std::string(QUILLPOD_SOURCE_DIR) + "/doc/quillpod.1");
  const std::string list = Section(manual, ".SH TROUBLESHOOTING", "\n.SH ");
  ASSERT_FALSE(list.empty());
  const NamedAddresses named =
      Named(list, std::regex("\n\\.B ([0-9]+)(?:\\\\\\(en([0-9]+))?\n"));
  EXPECT_EQ(named.numbers, ProgramAddresses());
  EXPECT_EQ(named.named_twice, 0);
}

}  // namespace
}  // namespace quillpod
