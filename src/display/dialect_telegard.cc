// Telegard's codes: a backtick + background digit + foreground digit, the
// DOS attribute byte ("`0E" yellow on black).  No clear or pause code.
#include "display/dialect_codes.h"

namespace quillpod {

DialectCode ReadTelegardCode(std::string_view pending) {
  DialectCode read;
  for (std::size_t i = 1; i < pending.size(); ++i) {
    if (HexDigitValue(static_cast<unsigned char>(pending[i])) < 0) return read;
  }
  if (pending.size() < 3) {
    read.verdict = CodeVerdict::kMore;
    return read;
  }
  read.verdict = CodeVerdict::kCode;
  read.kind = DisplayEventKind::kColour;
  read.colours = AttributeOfDigits(static_cast<unsigned char>(pending[1]),
                                   static_cast<unsigned char>(pending[2]));
  return read;
}

void AppendTelegardColours(const std::optional<Attribute>& from, Attribute to,
                           std::string& out) {
  if (from && *from == to) return;
  out += '`';
  AppendAttributeDigits(to, out);
}

}  // namespace quillpod
