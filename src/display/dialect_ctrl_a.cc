// Ctrl-A codes: byte 1 + one character, in either case.  K R G Y B M C W
// set the foreground's colour (ANSI order: black, red, green, brown, blue,
// magenta, cyan, light grey), keeping high intensity; H sets high
// intensity; I blink; N light grey on black, neither bright nor blinking;
// 0-7 the background, in the same ANSI order; L clears the screen, P
// pauses, A is a byte 1 as text.  Every other Ctrl-A code (delays, date,
// time, security toggles, includes) is dropped.
#include "display/colour_table.h"
#include "display/dialect_codes.h"
#include "text/upper_case.h"

namespace quillpod {
namespace {

constexpr std::string_view kColourLetters = "KRGYBMCW";

void AppendCode(char c, std::string& out) {
  out += '\x01';
  out += c;
}

}  // namespace

DialectCode ReadCtrlACode(std::string_view pending) {
  DialectCode read;
  if (pending.size() == 1) {
    read.verdict = CodeVerdict::kMore;
    return read;
  }
  const char c = UpperCase(pending[1]);
  const auto byte = static_cast<unsigned char>(pending[1]);
  // A line end or control byte after it is no code: byte 1 is text.
  if (byte < 0x20 || byte == 0x7F) return read;
  read.verdict = CodeVerdict::kCode;
  read.kind = DisplayEventKind::kColourPart;
  if (const std::size_t at = kColourLetters.find(c);
      at != std::string_view::npos) {
    read.part.hue =
        static_cast<std::int8_t>(DosColourOfAnsi(static_cast<int>(at)));
  } else if (c >= '0' && c <= '7') {
    read.part.background = static_cast<std::int8_t>(DosColourOfAnsi(c - '0'));
  } else if (c == 'H') {
    read.part.bright = true;
  } else if (c == 'I') {
    read.part.blink = 1;
  } else if (c == 'N') {
    read.part.reset = true;
  } else if (c == 'L') {
    read.kind = DisplayEventKind::kClearScreen;
  } else if (c == 'P') {
    read.kind = DisplayEventKind::kPause;
  } else if (c == 'A') {
    read.kind = DisplayEventKind::kText;
    read.literal = pending.substr(0, 1);
  } else {
    read.kind = DisplayEventKind::kDroppedCode;
  }
  return read;
}

void AppendCtrlAColours(const std::optional<Attribute>& from, Attribute to,
                        std::string& out) {
  Attribute pen = from.value_or(Attribute{});
  // Only N takes high intensity or blink away.
  if (!from || (pen.foreground >= 8 && to.foreground < 8) ||
      (pen.blink && !to.blink)) {
    AppendCode('N', out);
    pen = Attribute{};
  }
  if ((pen.foreground & 7) != (to.foreground & 7)) {
    AppendCode(kColourLetters[static_cast<std::size_t>(
                   AnsiColourOfDos(to.foreground))],
               out);
  }
  if (to.foreground >= 8 && pen.foreground < 8) AppendCode('H', out);
  if (to.blink && !pen.blink) AppendCode('I', out);
  if (pen.background != to.background) {
    AppendCode(AnsiColourDigit(to.background), out);
  }
}

}  // namespace quillpod
