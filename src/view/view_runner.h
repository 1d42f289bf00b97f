// Runs a command of quillpod-view that shows, exports or checks a file:
// the file's bytes go through the lexer into the sink of the command's
// mode, and every mode ends by one path (broken off, a read failed, the
// output failed, or whole).
#pragma once

#include <span>
#include <string_view>

#include "view/view_command.h"

namespace quillpod {

// For a command whose action is kShow or kCheck: the exit code.
int RunView(const ViewCommand& command);

// For the other actions: help, the version, or the usage message (exit 2,
// which the checker's callers tell from findings).
int AnswerView(const ViewCommand& command);

}  // namespace quillpod
