// The bytes a terminal or a log acts on instead of showing (0-31 and DEL),
// and text made safe of them for a message.
#pragma once

#include <string>
#include <string_view>

namespace quillpod {

bool IsControlByte(char byte);

// text with every control byte as "?"; every other byte as it is.
std::string ControlsAsQuestionMarks(std::string_view text);

}  // namespace quillpod
