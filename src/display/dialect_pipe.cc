// Pipe codes: "|" + two decimal digits.  |00-|15 set the foreground;
// |16-|23 the background 0-7, blink off; |24-|31 the background 0-7 with
// blink (a bright background under iCE colours).  |CL clears the screen,
// |PA pauses.  Any other "|" is text: boards fill in their own "|XX" codes
// when they show the file, so those pass through as they stand.
#include "display/dialect_codes.h"

namespace quillpod {
namespace {

constexpr int kFirstBackground = 16;
constexpr int kFirstBlinking = 24;
constexpr int kLastCode = 31;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AppendNumber(int n, std::string& out) {
  out += '|';
  out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

DialectCode ReadPipeCode(std::string_view pending) {
  DialectCode read;
  if (pending.size() == 1) {
    read.verdict = CodeVerdict::kMore;
    return read;
  }
  for (std::string_view named : {"|CL", "|PA"}) {
    if (pending == named) {
      read.verdict = CodeVerdict::kCode;
      read.kind = named == "|CL" ? DisplayEventKind::kClearScreen
                                 : DisplayEventKind::kPause;
      return read;
    }
    if (named.starts_with(pending)) read.verdict = CodeVerdict::kMore;
  }
  if (read.verdict == CodeVerdict::kMore || !IsDigit(pending[1])) return read;
  if (pending.size() == 2) {
    // "|3" may yet be |31; "|4" can become no code.
    if (pending[1] <= '3') read.verdict = CodeVerdict::kMore;
    return read;
  }
  if (!IsDigit(pending[2])) return read;
  const int n = (pending[1] - '0') * 10 + (pending[2] - '0');
  if (n > kLastCode) return read;
  read.verdict = CodeVerdict::kCode;
  read.kind = DisplayEventKind::kColourPart;
  if (n < kFirstBackground) {
    read.part.foreground = static_cast<std::int8_t>(n);
  } else {
    read.part.background = static_cast<std::int8_t>((n - kFirstBackground) & 7);
    read.part.blink = n >= kFirstBlinking ? 1 : 0;
  }
  return read;
}

void AppendPipeColours(const std::optional<Attribute>& from, Attribute to,
                       std::string& out) {
  if (!from || from->foreground != to.foreground) {
    AppendNumber(to.foreground, out);
  }
  if (!from || from->background != to.background || from->blink != to.blink) {
    AppendNumber((to.blink ? kFirstBlinking : kFirstBackground) + to.background,
                 out);
  }
}

}  // namespace quillpod
