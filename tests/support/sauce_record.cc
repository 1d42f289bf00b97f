/*
 * Builds a fixed-size record by appending padded fields in order.
 */
#include "support/sauce_record.h"

#include <utility>

namespace quillpod::testing {

std::string SauceRecord(std::string_view title, std::string_view author,
                        std::string_view group, std::string_view date) {
  std::string record = "SAUCE00";
  for (const auto& [text, size] :
       {std::pair{title, 35}, {author, 20}, {group, 20}, {date, 8}}) {
    std::string field(text);
    // Also cuts longer text, so that later fields keep their offsets.
    field.resize(static_cast<std::size_t>(size), ' ');
    record += field;
  }
  // 90 bytes so far; 38 zeros follow.
  record.resize(128, '\0');
  return record;
}

}  // namespace quillpod::testing
