// QUILLPOD.ERR as the end-to-end tests expect it.
#pragma once

#include <string>

namespace quillpod::testing {

// The four heading lines of a new log, each with CR LF.
extern const std::string kLogHeading;

}  // namespace quillpod::testing
