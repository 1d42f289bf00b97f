// WWIV's heart codes: byte 3 + a digit, each a colour of WWIV's defaults.
// A colour with none is written as the nearest one, foreground first.
#include "display/dialect_codes.h"

namespace quillpod {
namespace {

constexpr Attribute Colours(int foreground, int background, bool blink) {
  Attribute colours;
  colours.foreground = static_cast<std::uint8_t>(foreground);
  colours.background = static_cast<std::uint8_t>(background);
  colours.blink = blink;
  return colours;
}

// Heart code 0-9.
constexpr Attribute kHeartColours[10] = {
    Colours(7, 0, false),   // light grey
    Colours(11, 0, false),  // bright cyan
    Colours(14, 0, false),  // bright yellow
    Colours(5, 0, false),   // magenta
    Colours(15, 1, false),  // bright white on blue
    Colours(2, 0, false),   // green
    Colours(12, 0, true),   // bright red, blinking
    Colours(9, 0, false),   // bright blue
    Colours(1, 0, false),   // blue
    Colours(3, 0, false),   // cyan
};

// How far colours is from wanted: the foreground counts most, then its
// hue, then the background, then blink.
int Distance(Attribute colours, Attribute wanted) {
  return (colours.foreground != wanted.foreground ? 8 : 0) +
         ((colours.foreground & 7) != (wanted.foreground & 7) ? 4 : 0) +
         (colours.background != wanted.background ? 2 : 0) +
         (colours.blink != wanted.blink ? 1 : 0);
}

int HeartCode(Attribute wanted) {
  int best = 0;
  for (int i = 1; i < 10; ++i) {
    if (Distance(kHeartColours[i], wanted) <
        Distance(kHeartColours[best], wanted)) {
      best = i;
    }
  }
  return best;
}

}  // namespace

DialectCode ReadWwivCode(std::string_view pending) {
  DialectCode read;
  if (pending.size() == 1) {
    read.verdict = CodeVerdict::kMore;
    return read;
  }
  if (pending[1] < '0' || pending[1] > '9') return read;
  read.verdict = CodeVerdict::kCode;
  read.kind = DisplayEventKind::kColour;
  read.colours = kHeartColours[pending[1] - '0'];
  return read;
}

Attribute NearestWwivColours(Attribute wanted) {
  return kHeartColours[HeartCode(wanted)];
}

void AppendWwivColours(const std::optional<Attribute>& from, Attribute to,
                       std::string& out) {
  if (from && *from == to) return;
  out += '\x03';
  out += static_cast<char>('0' + HeartCode(to));
}

}  // namespace quillpod
