// Reads QUILLPOD.CFG from the current directory.
//
// Lines are key=value.  An empty line, or one starting with ";", is a
// comment.  The key is everything before the first "=", upper-cased and
// otherwise untouched (" SYSOP" is not SYSOP); the value is everything after
// it, byte for byte.  Unknown keys are ignored, the last occurrence of a key
// wins, BBSID and SYSOP keep their first 30 characters.  WRAP is kept as
// written, even when empty: the run decides what its value means.  A line
// without "=" is a run-time failure (error 5).
#pragma once

#include "config/board_settings.h"
#include "io/text_channel.h"

namespace quillpod {

inline constexpr std::string_view kConfigFileName = "QUILLPOD.CFG";

// Uses channel 1 and leaves it closed.
BoardSettings ConfigReader(TextChannels& channels);

}  // namespace quillpod
