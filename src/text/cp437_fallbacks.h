// The code page 437 forms of Unicode characters, for texts written in
// UTF-8: the code page's own characters and the nearest form of those it
// lacks ("“" becomes '"', "€" becomes "EUR", "ő" becomes "ö").  The table
// is kept readable in cp437_fallbacks.txt; tools/gen_cp437_fallbacks.py
// makes cp437_fallbacks.cc from it.
#pragma once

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

}  // namespace quillpod
