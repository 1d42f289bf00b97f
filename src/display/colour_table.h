// The eight colours in the two orders a display file meets: DOS numbers
// them blue first (1 blue, 4 red), ANSI red first (1 red, 4 blue).  DOS
// 8-15 and ANSI's bold or bright forms are the same eight made bright.
#pragma once

#include <array>

namespace quillpod {

// The ANSI number of each DOS colour 0-7.  Swapping blue and red is its
// own inverse, so the same table gives the DOS number of each ANSI colour.
inline constexpr std::array<int, 8> kAnsiOfDosColour = {0, 4, 2, 6, 1, 5, 3, 7};

static_assert([] {
  for (int colour = 0; colour < 8; ++colour) {
    if (kAnsiOfDosColour[kAnsiOfDosColour[colour]] != colour) return false;
  }
  return true;
}());

// DOS colour 0-15 (only its low 3 bits count) as its ANSI colour number,
// and as its digit.
constexpr int AnsiColourOfDos(int dos) { return kAnsiOfDosColour[dos & 7]; }
constexpr char AnsiColourDigit(int dos) {
  return static_cast<char>('0' + AnsiColourOfDos(dos));
}

// ANSI colour 0-7 as its DOS colour number.
constexpr int DosColourOfAnsi(int ansi) { return kAnsiOfDosColour[ansi & 7]; }

}  // namespace quillpod
