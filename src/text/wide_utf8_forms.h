// UTF-8 lines as code page 437 sixty-four bytes a step, where the machine
// has the wide steps' instructions (wide_steps.h): a step checks every
// sequence among its bytes at once, looks up each character's form, and
// closes the gaps its continuation bytes leave with one compress, where the
// eight-byte steps take a word of ASCII or one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillpod {

// How far a conversion has come: the bytes read from the line's start,
// and the bytes written.
struct FormsTaken {
  std::size_t read = 0;
  std::size_t written = 0;
};

// The characters of utf8 from `from.read` on (a character's start),
// written to out from `from.written` on, a step at a time while each of a
// step's characters is ASCII or a two- or three-byte sequence whose packed
// form (cp437_fallbacks.h) is one byte.  Stops at the line's end or at the
// start of the first step that holds anything else: a four-byte or invalid
// sequence, one cut by the line's end, a combining accent, a character
// with no form or a longer one.  A sequence cut by a step's end starts the
// next step.  Exactly the bytes converted are written.  Only where
// MachineHasWideSteps.
FormsTaken TakeFormsWide(std::string_view utf8, FormsTaken from, char* out);

}  // namespace quillpod
