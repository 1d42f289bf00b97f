/*
 * Judges a text line by line: pure ASCII lines are skipped, others are decoded strictly, and one
 * bad line within the limit settles the answer.
 */
#include "text/utf8_guess.h"

#include "text/utf8.h"

namespace quillpod {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t least = 0;  // the smallest code point of that length
    if (lead < 0x80) {
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      least = 0x10000;
    } else {
      // Stray continuation bytes, C0 and C1 (only overlong forms) and F5 to FF.
      return false;
    }
    // Keeps text[at + i] below within the text.
    if (text.size() - at < length) return false;
    // The mask keeps the lead's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[at + i]);
      if (!IsContinuation(byte)) return false;
      code_point = (code_point << 6) | (byte & 0x3F);
    }
    // E0 80 AF passes the lead and continuation tests but decodes to 0x2F, below 0x800.
    if (code_point < least || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

void Utf8Guess::Look(std::string_view line) {
  if (invalid_ || lines_ >= kLinesLooked) return;
  // Most lines of most texts: every line of an ASCII text is looked at.
  if (AsciiRun(line, 0) == line.size()) return;
  if (IsValidUtf8(line)) {
    ++lines_;
  } else {
    invalid_ = true;
  }
}

}  // namespace quillpod
