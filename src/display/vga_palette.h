// The 16 colours of a VGA text screen, and the nearest of them to any
// other colour: how the 256-colour and 24-bit colours of modern art and
// tool output come out on a DOS colour screen.
#pragma once

#include <array>
#include <cstdint>

namespace quillpod {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// DOS colour numbers 0-15 (blue 1, red 4, brown 6, bright 8-15).
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Which of the VGA colours a mapping may choose: a background without
// bright colours has only 0-7.
enum class VgaColours { kAll16, kDark8 };

// The nearest VGA colour to rgb by the CIE76 distance in L*a*b* (D65):
// what the eye takes for closest, where plain RGB distance turns dark
// blues grey.
int NearestVgaColour(Rgb rgb, VgaColours among);

// Colour n (0-255) of the xterm 256-colour palette: 16-231 the 6x6x6
// cube, 232-255 the grey ramp; 0-15 are the ANSI colours.
Rgb XtermColour(int n);

// The DOS colour of xterm colour n: 0-15 as the ANSI colours they are
// (SGR 30-37 and their bright forms), the others the nearest VGA colour.
int VgaColourOfXterm(int n, VgaColours among);

}  // namespace quillpod
