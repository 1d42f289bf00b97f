// Writing a whole buffer to a descriptor (stdout, stderr), resumed after
// a signal and after a short write.
#pragma once

#include <string_view>

namespace quillpod {

// Writes all of bytes to fd: 0, or the errno that stopped it.
int WriteAll(int fd, std::string_view bytes);

}  // namespace quillpod
