// Pelgar's codes: "@X" + background digit + foreground digit, the DOS
// attribute byte in hexadecimal; @CLS@, @PAUSE@ and @MOREON@.  The lexer
// reads them itself (display_lexer.cc), the fastest path of all.
#include "display/dialect_codes.h"

namespace quillpod {

void AppendPelgarColours(const std::optional<Attribute>& from, Attribute to,
                         std::string& out) {
  if (from && *from == to) return;
  out += "@X";
  AppendAttributeDigits(to, out);
}

}  // namespace quillpod
