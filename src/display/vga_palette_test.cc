#include "display/vga_palette.h"

#include <gtest/gtest.h>

namespace quillpod {
namespace {

struct XtermCase {
  int n;
  Rgb rgb;
  int all16;  // the nearest of the 16 colours
  int dark8;  // the nearest of 0-7
};

// The corners of the 6x6x6 cube and the whole grey ramp, with the nearest
// VGA colours worked out apart from this code.
TEST(VgaPalette, XtermCubeCornersAndGreyRamp) {
  const XtermCase cases[] = {
      {16, {0, 0, 0}, 0, 0},         {21, {0, 0, 255}, 1, 1},
      {46, {0, 255, 0}, 10, 2},      {51, {0, 255, 255}, 11, 3},
      {196, {255, 0, 0}, 4, 4},      {201, {255, 0, 255}, 13, 5},
      {226, {255, 255, 0}, 14, 2},   {231, {255, 255, 255}, 15, 7},
      {232, {8, 8, 8}, 0, 0},        {235, {38, 38, 38}, 0, 0},
      {236, {48, 48, 48}, 8, 0},     {239, {78, 78, 78}, 8, 0},
      {240, {88, 88, 88}, 8, 7},     {243, {118, 118, 118}, 8, 7},
      {244, {128, 128, 128}, 7, 7},  {252, {208, 208, 208}, 7, 7},
      {253, {218, 218, 218}, 15, 7}, {255, {238, 238, 238}, 15, 7},
  };
  for (const XtermCase& c : cases) {
    const Rgb rgb = XtermColour(c.n);
    EXPECT_EQ(rgb.red, c.rgb.red) << c.n;
    EXPECT_EQ(rgb.green, c.rgb.green) << c.n;
    EXPECT_EQ(rgb.blue, c.rgb.blue) << c.n;
    EXPECT_EQ(VgaColourOfXterm(c.n, VgaColours::kAll16), c.all16) << c.n;
    EXPECT_EQ(VgaColourOfXterm(c.n, VgaColours::kDark8), c.dark8) << c.n;
  }
}

// 0-15 are the ANSI colours themselves, in DOS numbers.
TEST(VgaPalette, FirstSixteenAreTheAnsiColours) {
  const int dos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(VgaColourOfXterm(n, VgaColours::kAll16), dos[n]) << n;
    EXPECT_EQ(VgaColourOfXterm(n, VgaColours::kDark8), dos[n] & 7) << n;
  }
}

TEST(VgaPalette, NearestByEyeNotByRgb) {
  const struct {
    Rgb rgb;
    int all16;
    int dark8;
  } cases[] = {
      {{255, 128, 0}, 6, 6},      {{128, 0, 128}, 5, 5},
      {{30, 30, 30}, 0, 0},       {{200, 200, 200}, 7, 7},
      {{0, 128, 128}, 3, 3},      {{250, 250, 210}, 15, 7},
      {{0x55, 0x55, 0xFF}, 9, 1}, {{0xAA, 0x55, 0x00}, 6, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestVgaColour(c.rgb, VgaColours::kAll16), c.all16)
        << int{c.rgb.red} << "," << int{c.rgb.green} << "," << int{c.rgb.blue};
    EXPECT_EQ(NearestVgaColour(c.rgb, VgaColours::kDark8), c.dark8)
        << int{c.rgb.red} << "," << int{c.rgb.green} << "," << int{c.rgb.blue};
  }
  // Each VGA colour is its own nearest.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(NearestVgaColour(kVgaPalette[static_cast<std::size_t>(i)],
                               VgaColours::kAll16),
              i);
  }
}

}  // namespace
}  // namespace quillpod
