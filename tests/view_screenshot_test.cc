// The HTML page of a real newsletter as a browser draws it: a headless
// Chromium screenshot, read back pixel by pixel.  The rules must be drawn in
// the bright white of "@X0F" and the board line in the yellow of "@X0E",
// in the order the newsletter has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::ProcessResult;

// An executable of that name on PATH or in the usual places, or "".
std::string FindProgram(const std::string& name) {
  std::string dirs = "/usr/bin:/bin:/usr/local/bin";
  if (const char* path = std::getenv("PATH"))
    dirs = std::string(path) + ":" + dirs;
  std::istringstream parts(dirs);
  for (std::string dir; std::getline(parts, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string FindChromium() {
  if (const char* chosen = std::getenv("QUILLPOD_CHROMIUM")) {
    if (*chosen != '\0') return chosen;
  }
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (std::string path = FindProgram(name); !path.empty()) return path;
  }
  return "";
}

struct Rgb {
  unsigned char r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb kYellow{0xFF, 0xFF, 0x55};  // DOS 14, "@X0E"
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};   // DOS 15, "@X0F"
constexpr Rgb kBlack{0x00, 0x00, 0x00};

struct Image {
  int width = 0;
  int height = 0;
  std::string rgb;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{static_cast<unsigned char>(rgb[i]),
               static_cast<unsigned char>(rgb[i + 1]),
               static_cast<unsigned char>(rgb[i + 2])};
  }
};

// A binary PPM ("P6", 8 bits) as png_to_ppm.py writes it.
Image ReadPpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  Image image;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  if (magic != "P6" || max != 255) return {};
  image.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()));
  if (image.rgb.size() != static_cast<std::size_t>(image.width) *
                              static_cast<std::size_t>(image.height) * 3) {
    return {};
  }
  return image;
}

// A run of pixel rows showing one of the two colours (and not the other),
// rows showing neither between them included.
struct Band {
  char colour;  // 'W' or 'Y'
  int pixels = 0;
  int left = 1 << 30;
  int right = -1;
};

std::string Describe(const std::vector<Band>& bands) {
  std::string text;
  for (const Band& band : bands) {
    text += std::string(1, band.colour) + "(" + std::to_string(band.pixels) +
            " px, x " + std::to_string(band.left) + "-" +
            std::to_string(band.right) + ") ";
  }
  return text;
}

TEST(ViewScreenshot, RulesWhiteAndBoardLineYellow) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string timeout = FindProgram("timeout");
  ASSERT_FALSE(timeout.empty());

  testing::Board board("Callers, welcome.\r\n", "The Night Owl", "Jane Doe");
  ASSERT_EQ(board.Run().exit_code, 0);
  const ProcessResult html =
      testing::RunProgram({board.path(),
                           {"--html", "BOARD/DISPLAY/BBSNEWS.BBS"},
                           {},
                           QUILLPOD_VIEW_BINARY});
  ASSERT_EQ(html.exit_code, 0) << html.output;
  testing::WriteFile(board / "page.html", html.output);
  testing::MakeDirectory(board / "profile");

  std::vector<std::string> args = {
      "120",
      chromium,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--force-color-profile=srgb",
      "--user-data-dir=" + (board / "profile"),
      "--screenshot=" + (board / "shot.png"),
      "--window-size=900,500",
  };
  // Chromium refuses to start its sandbox as root.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("file://" + (board / "page.html"));
  const ProcessResult shot = testing::RunProgram(
      {board.path(), args, {"HOME=" + board.path()}, timeout});
  ASSERT_TRUE(testing::Exists(board / "shot.png")) << shot.output;

  const ProcessResult converted = testing::RunProgram(
      {board.path(),
       {std::string(QUILLPOD_SOURCE_DIR) + "/tests/support/png_to_ppm.py",
        board / "shot.png", board / "shot.ppm"},
       {},
       python});
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  const Image image = ReadPpm(testing::ReadFile(board / "shot.ppm"));
  ASSERT_EQ(image.width, 900);
  ASSERT_EQ(image.height, 500);
  EXPECT_EQ(image.At(2, 2), kBlack) << "the page is not black";
  EXPECT_EQ(image.At(image.width - 3, image.height - 3), kBlack);

  std::vector<Band> bands;
  for (int y = 0; y < image.height; ++y) {
    int white = 0;
    int yellow = 0;
    for (int x = 0; x < image.width; ++x) {
      white += image.At(x, y) == kWhite;
      yellow += image.At(x, y) == kYellow;
    }
    ASSERT_FALSE(white > 0 && yellow > 0)
        << "pixel row " << y << " has both white and yellow";
    if (white == 0 && yellow == 0) continue;
    const char colour = white > 0 ? 'W' : 'Y';
    if (bands.empty() || bands.back().colour != colour) {
      bands.push_back(Band{colour});
    }
    Band& band = bands.back();
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == (colour == 'W' ? kWhite : kYellow)) {
        ++band.pixels;
        band.left = std::min(band.left, x);
        band.right = std::max(band.right, x);
      }
    }
  }
  // Rule, board line, rule (with the trailer's first rule: the text and
  // the title between are neither colour), rights line, rule.
  ASSERT_EQ(bands.size(), 5u) << Describe(bands);
  const std::string order = {bands[0].colour, bands[1].colour, bands[2].colour,
                             bands[3].colour, bands[4].colour};
  ASSERT_EQ(order, "WYWYW") << Describe(bands);
  // The rules run across the 79 columns, the board line from its name to
  // the sysop's name near the right end, in glyphs about 10 pixels wide.
  for (int rule : {0, 2, 4}) {
    EXPECT_GT(bands[rule].right - bands[rule].left, 700) << Describe(bands);
  }
  EXPECT_GT(bands[1].right - bands[1].left, 650) << Describe(bands);
  EXPECT_GT(bands[1].pixels, 300) << Describe(bands);
  // The name starts in column 2, after the line's blank.
  EXPECT_GT(bands[1].left, bands[0].left + 5) << Describe(bands);
}

}  // namespace
}  // namespace quillpod
