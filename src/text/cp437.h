// Code page 437: the one character set inside the program.  Every string the
// program handles is code page 437 bytes; conversion to and from UTF-8
// happens only where a text meets the host (command line, file names,
// terminal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace quillpod {

// The Unicode character a code page 437 byte shows on a PC screen.  Control
// bytes 1-31 and 127 map to their pictures (☺ ... ▼, ⌂), byte 0 to a blank,
// so a byte never acts on a terminal.
char32_t Cp437Glyph(unsigned char byte);

// Code page 437 text as UTF-8 glyphs for the screen: every byte as its
// picture, controls included.
std::string Cp437ToScreenUtf8(std::string_view cp437);

// Code page 437 text as a host file name: bytes below 128 stay as they are,
// the others become their UTF-8 characters.
std::string Cp437ToHostUtf8(std::string_view cp437);

// UTF-8 text (a command line, PELGAR) as code page 437.  A character the
// code page lacks becomes "?", and so does each invalid piece (utf8.h), as
// in the text: no file name may hold "?", so such a name is refused
// instead of silently meaning another.
std::string Utf8ToCp437(std::string_view utf8);

// A host file name as code page 437, or nothing when it holds a character
// the code page lacks or is not valid UTF-8 (such a name can never match a
// DOS name).
std::optional<std::string> HostUtf8ToCp437(std::string_view utf8);

}  // namespace quillpod
