// What running out of memory does, as the top of a program asks: a
// failure that needs memory to be told must not need memory to be raised.
#pragma once

#include <string_view>

namespace quillpod::host {

// From now on an allocation that fails writes `line` to stderr and ends
// the process with `exit_code` at once: no exception, which may itself
// need the memory that is gone, and no core.  `line` must outlive the
// program (a literal).
void EndOnOutOfMemory(std::string_view line, int exit_code);

// From now on the first allocation that fails gives back a reserve of
// memory kept for the purpose and raises std::bad_alloc, so that the
// program's own handler has room to report it; one that fails after that
// ends as EndOnOutOfMemory says.
void RaiseOnOutOfMemory();

}  // namespace quillpod::host
