/*
 * Maps 24-bit and xterm colours to VGA palette numbers by comparing them in L*a*b*. A colour
 * passes from sRGB bytes through linear light and XYZ to a Lab value, and the search keeps the
 * palette entry at the smallest squared distance. Xterm numbers below 16 skip the search and are
 * only renumbered. The palette's Lab values and the answers for the other 240 numbers are
 * function-local statics, each computed on first use and only read afterwards.
 */
#include "display/vga_palette.h"

#include <cmath>

#include "display/colour_table.h"

namespace quillpod {
namespace {

struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;
};

double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A cube root with a straight line near zero, where the root's slope would grow without bound. The
// two pieces meet at t = (6/29)^3, about 0.00886, where both give 6/29.
double LabCurve(double t) {
  constexpr double kDelta = 6.0 / 29.0;
  return t > kDelta * kDelta * kDelta ? std::cbrt(t)
                                      : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}

// sRGB to CIE L*a*b*, white point D65.
Lab LabOf(Rgb rgb) {
  const double r = Linear(rgb.red);
  const double g = Linear(rgb.green);
  const double b = Linear(rgb.blue);
  // The divisors are the sums of their rows' coefficients, so white gives x = y = z = 1 and comes
  // out with a and b at practically 0.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = LabCurve(x);
  const double fy = LabCurve(y);
  const double fz = LabCurve(z);
  return Lab{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

const std::array<Lab, 16>& PaletteLab() {
  static const std::array<Lab, 16> lab = [] {
    std::array<Lab, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = LabOf(kVgaPalette[i]);
    }
    return table;
  }();
  return lab;
}

constexpr std::uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

}  // namespace

int NearestVgaColour(Rgb rgb, VgaColours among) {
  const Lab lab = LabOf(rgb);
  const std::array<Lab, 16>& palette = PaletteLab();
  const int count = among == VgaColours::kAll16 ? 16 : 8;
  int nearest = 0;
  double best = 0;
  for (int i = 0; i < count; ++i) {
    const Lab& p = palette[static_cast<std::size_t>(i)];
    const double distance = (lab.l - p.l) * (lab.l - p.l) +
                            (lab.a - p.a) * (lab.a - p.a) +
                            (lab.b - p.b) * (lab.b - p.b);
    // The first entry is taken whatever its distance, as best holds nothing yet. The strict
    // comparison leaves a tie with the lower number.
    if (i == 0 || distance < best) {
      nearest = i;
      best = distance;
    }
  }
  return nearest;
}

Rgb XtermColour(int n) {
  if (n < 16) {
    return kVgaPalette[static_cast<std::size_t>(DosColourOfAnsi(n) +
                                                (n >= 8 ? 8 : 0))];
  }
  if (n < 232) {
    // The cube index is read as three base-6 digits, red first: 196 gives 180, digits 5, 0, 0, and
    // so 255, 0, 0.
    const int cube = n - 16;
    return Rgb{kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6],
               kCubeLevels[cube % 6]};
  }
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
  return Rgb{grey, grey, grey};
}

int VgaColourOfXterm(int n, VgaColours among) {
  if (n < 16) {
    const int dos = DosColourOfAnsi(n) + (n >= 8 ? 8 : 0);
    // Dropping bit 3 turns a bright colour into its dark form: xterm 9 is DOS 12 and becomes 4.
    return among == VgaColours::kDark8 ? dos & 7 : dos;
  }
  // The 240 others, each mapped once.
  static const auto table = [] {
    std::array<std::array<std::uint8_t, 240>, 2> mapped{};
    for (int i = 16; i < 256; ++i) {
      mapped[0][static_cast<std::size_t>(i - 16)] = static_cast<std::uint8_t>(
          NearestVgaColour(XtermColour(i), VgaColours::kAll16));
      mapped[1][static_cast<std::size_t>(i - 16)] = static_cast<std::uint8_t>(
          NearestVgaColour(XtermColour(i), VgaColours::kDark8));
    }
    return mapped;
  }();
  return table[among == VgaColours::kAll16 ? 0 : 1]
              [static_cast<std::size_t>(n - 16)];
}

}  // namespace quillpod
