// The run: from the command tail to the finished newsletter, in one pass.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "dos/dos_name.h"

namespace quillpod {

// The command tail as the program sees it: the arguments joined with single
// blanks, in code page 437.
std::string CommandTail(int argc, const char* const* argv);

// The tail without its leading blanks (a leading tab stays): the text file's
// name, or an option.
std::string_view CommandWord(std::string_view command_tail);

// Runs the program on a command tail and returns its exit code: 0 for a
// finished newsletter, 1 for every failure, 130 when broken off.  Every
// failure ends in one of the failure paths; nothing escapes.
int RunSequence(std::string_view command_tail, const DriveMap& drives,
                Console& console);

}  // namespace quillpod
