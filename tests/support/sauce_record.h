// SAUCE records as the end-to-end tests write them after a display file.
#pragma once

#include <string>
#include <string_view>

namespace quillpod::testing {

// A 128-byte record, "SAUCE00" and the text fields padded with blanks,
// every other field zero.
std::string SauceRecord(std::string_view title, std::string_view author,
                        std::string_view group, std::string_view date);

}  // namespace quillpod::testing
