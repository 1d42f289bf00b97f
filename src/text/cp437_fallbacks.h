// The code page 437 forms of Unicode characters, for texts written in
// UTF-8: the code page's own characters and the nearest form of those it
// lacks ("“" becomes '"', "€" becomes "EUR", "ő" becomes "ö").  The table
// is kept readable in cp437_fallbacks.txt; tools/gen_cp437_fallbacks.py
// makes cp437_fallbacks.cc from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillpod {

// The bytes a character above U+007F becomes: one to four printable code
// page 437 bytes, none of them below 32 or 127 (those make a terminal act
// or end the text), or no bytes at all for an invisible character (soft
// hyphen, zero-width space).  Nothing for a character without a form.
std::optional<std::string_view> Cp437Form(char32_t code_point);

// The precomposed letter of a letter and a combining accent (U+0300 to
// U+036F) when that letter has a code page 437 form: e and U+0301 give é.
// 0 otherwise.
char32_t ComposedLetter(char32_t base, char32_t mark);

// Cp437Form of U+0080 to U+FFFF packed for the UTF-8 converter's fast path
// when it is one to three bytes: the bytes in one word, the first in the
// low byte, and their count in the high byte.  0 for a character without a
// form, with an empty or a four-byte one, or a combining accent (U+0300 to
// U+036F): those the converter leaves to its careful path.
namespace packed_forms {
extern const std::uint8_t kPageOf[1024];  // 64 code points each
extern const std::uint32_t kPages[][64];  // page 0: all 0
}  // namespace packed_forms

inline std::uint32_t PackedCp437Form(char32_t code_point) {
  if (code_point > 0xFFFF) return 0;
  return packed_forms::kPages[packed_forms::kPageOf[code_point >> 6]]
                             [code_point & 63];
}

}  // namespace quillpod
