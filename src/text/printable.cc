/*
 * Swaps control bytes for question marks one for one, keeping the length.
 */
#include "text/printable.h"

namespace quillpod {

bool IsControlByte(char byte) {
  // Where char is signed, 0x80 would otherwise compare below 0x20.
  const auto code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7F;
}

std::string ControlsAsQuestionMarks(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (IsControlByte(c)) c = '?';
  }
  return shown;
}

}  // namespace quillpod
