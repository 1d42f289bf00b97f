// The dialect a display file is written in, told from its content: the
// code dialect whose codes it holds (the one with the most codes when it
// holds codes of two), ansi when it holds escape sequences alone, pelgar
// when it holds neither.
#pragma once

#include <string_view>

#include "display/code_dialect.h"

namespace quillpod {

// How much of the start of a file the choice is made from.
inline constexpr std::size_t kDetectionBytes = 64 * 1024;

CodeDialect DetectDialect(std::string_view head);

}  // namespace quillpod
