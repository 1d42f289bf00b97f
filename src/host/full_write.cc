/*
 * Repeats write, dropping from the front what each call took, until nothing remains; empty input
 * returns 0 without a call.
 */
#include "host/full_write.h"

#include <errno.h>
#include <unistd.h>

#include "host/host_file.h"

namespace quillpod {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR && host::RetryInterruptedCall()) {
      continue;
    } else {
      // A write that returns 0 sets no errno, so EIO is returned.
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

}  // namespace quillpod
