// Whether a text read byte for byte (no CHARSET given) was written in
// UTF-8, as Linux editors write it: then its accents reach callers as
// "Caf├⌐".  Code page 437 text is seldom valid UTF-8 for long: its letters
// and line drawings above 127 stand alone or side by side, where UTF-8
// wants a lead byte and its continuations.
#pragma once

#include <string_view>

namespace quillpod {

// True when `text` is valid UTF-8 (no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short).
bool IsValidUtf8(std::string_view text);

// Looks at the lines as they are read, without keeping any: the first
// kLinesLooked lines holding a byte above 127 decide.  The text looks like
// UTF-8 when there was at least one and all of them were valid UTF-8.
class Utf8Guess {
 public:
  static constexpr int kLinesLooked = 10;

  void Look(std::string_view line);
  bool LooksLikeUtf8() const { return !invalid_ && lines_ > 0; }

 private:
  int lines_ = 0;  // lines above ASCII seen so far, all valid
  bool invalid_ = false;
};

}  // namespace quillpod
