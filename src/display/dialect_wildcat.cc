// Wildcat's codes: "@" + background digit + foreground digit + "@" (the
// DOS attribute byte, "@1F@" bright white on blue); @CLS@ and @PAUSE@.
#include "display/dialect_codes.h"

namespace quillpod {
namespace {

struct WildcatCode {
  std::string_view text;
  DisplayEventKind kind;
};

constexpr WildcatCode kWildcatCodes[] = {
    {"@CLS@", DisplayEventKind::kClearScreen},
    {"@PAUSE@", DisplayEventKind::kPause},
};

// True while pending can still grow into a colour code: a lone "@" passes, and so does "@1F", but
// "@1FX" fails at its fourth byte.
bool IsColourSoFar(std::string_view pending) {
  for (std::size_t i = 1; i < pending.size() && i < 3; ++i) {
    if (HexDigitValue(static_cast<unsigned char>(pending[i])) < 0) return false;
  }
  return pending.size() < 4 || pending[3] == '@';
}

}  // namespace

DialectCode ReadWildcatCode(std::string_view pending) {
  DialectCode read;
  // Colours are tried before names, as "C" is a hex digit too: "@C" asks for more here, while
  // "@CL" fails on the "L" and is left to the names below.
  if (pending.size() <= 4 && IsColourSoFar(pending)) {
    if (pending.size() < 4) {
      read.verdict = CodeVerdict::kMore;
      return read;
    }
    read.verdict = CodeVerdict::kCode;
    read.kind = DisplayEventKind::kColour;
    read.colours = AttributeOfDigits(static_cast<unsigned char>(pending[1]),
                                     static_cast<unsigned char>(pending[2]));
    return read;
  }
  for (const WildcatCode& named : kWildcatCodes) {
    if (pending == named.text) {
      read.verdict = CodeVerdict::kCode;
      read.kind = named.kind;
      return read;
    }
    if (named.text.starts_with(pending)) read.verdict = CodeVerdict::kMore;
  }
  // With no name matched or begun, the verdict is still the one read was made with.
  return read;
}

void AppendWildcatColours(const std::optional<Attribute>& from, Attribute to,
                          std::string& out) {
  // Without a known from the code is written even if to is the default; one code sets both
  // colours, so a change in either rewrites both.
  if (from && *from == to) return;
  out += '@';
  AppendAttributeDigits(to, out);
  out += '@';
}

}  // namespace quillpod
