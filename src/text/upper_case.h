// Upper-casing as DOS does it: a to z and the accented code page 437 letters
// that have a capital in the code page; nothing else changes, nothing is
// trimmed.
#pragma once

#include <string>
#include <string_view>

namespace quillpod {

char UpperCase(char byte);
std::string UpperCase(std::string_view text);

}  // namespace quillpod
