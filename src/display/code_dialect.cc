/*
 * Ties each dialect to its command-line name through one table, searched in either direction. The
 * list of all dialects is built from the same table at compile time, so a new entry needs both
 * array sizes raised.
 */
#include "display/code_dialect.h"

#include <array>

namespace quillpod {
namespace {

struct NamedDialect {
  std::string_view name;
  CodeDialect dialect;
};

constexpr std::array<NamedDialect, 9> kNamedDialects = {{
    {"pelgar", CodeDialect::kPelgar},
    {"wildcat", CodeDialect::kWildcat},
    {"telegard", CodeDialect::kTelegard},
    {"pipe", CodeDialect::kPipe},
    {"ctrl-a", CodeDialect::kCtrlA},
    {"wwiv", CodeDialect::kWwiv},
    {"ansi", CodeDialect::kAnsi},
    {"utf8", CodeDialect::kUtf8},
    {"text", CodeDialect::kText},
}};

constexpr std::array<CodeDialect, 9> kAll = [] {
  std::array<CodeDialect, 9> all{};
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i] = kNamedDialects[i].dialect;
  }
  return all;
}();

}  // namespace

std::span<const CodeDialect> AllDialects() { return kAll; }

// Gives an empty name for a value that is not in the table.
std::string_view DialectName(CodeDialect dialect) {
  for (const NamedDialect& named : kNamedDialects) {
    if (named.dialect == dialect) return named.name;
  }
  return "";
}

// The match is exact, including case: "PIPE" finds nothing.
std::optional<CodeDialect> DialectNamed(std::string_view name) {
  for (const NamedDialect& named : kNamedDialects) {
    if (named.name == name) return named.dialect;
  }
  return std::nullopt;
}

}  // namespace quillpod
