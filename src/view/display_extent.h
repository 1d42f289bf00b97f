// Where a display file's display ends and what follows it, as reading the
// file finds: what the checker judges once the display has ended.
#pragma once

#include <cstdint>
#include <optional>

#include "display/sauce.h"

namespace quillpod {

struct DisplayExtent {
  std::uint64_t display_bytes = 0;        // before the ^Z or the record
  bool ended_by_eof_byte = false;         // a ^Z ended the display
  std::uint64_t bytes_after_display = 0;  // after the ^Z, record left out
  // The record after the ^Z of a pipe, which has no end to read first.
  std::optional<SauceRecord> trailing_sauce;
};

}  // namespace quillpod
