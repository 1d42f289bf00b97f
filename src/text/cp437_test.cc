// Code page 437: the glyphs the screen draws, checked against glibc's own
// IBM437 table and, for the control bytes, against the pictures a PC screen
// shows; and the conversions where text meets the host.
#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace quillpod {
namespace {

// The UTF-8 glibc gives for one IBM437 byte, or "" when it gives none.
std::string IconvGlyph(iconv_t converter, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* in_next = in;
  char* out_next = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_next, &in_left, &out_next, &out_left) ==
      static_cast<std::size_t>(-1)) {
    return "";
  }
  return std::string(out, out_next);
}

std::string Utf8(char32_t cp) {
  std::string text;
  AppendUtf8(cp, text);
  return text;
}

TEST(ScreenGlyph, PrintableBytesAgreeWithGlibcIbm437) {
  const iconv_t converter = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1))
      << "glibc has no IBM437 converter (gconv modules missing)";
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(Utf8(Cp437Glyph(b)), IconvGlyph(converter, b)) << "byte " << byte;
  }
  iconv_close(converter);
}

TEST(ScreenGlyph, ControlBytesShowTheirPictures) {
  const std::u32string pictures = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  ASSERT_EQ(pictures.size(), 32u);
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(byte)), pictures[byte])
        << "byte " << byte;
  }
  EXPECT_EQ(Cp437Glyph(0x7F), U'⌂');
}

TEST(ScreenGlyph, ScreenTextDrawsEveryByteAsAGlyph) {
  EXPECT_EQ(
      Cp437ToScreenUtf8(std::string("\x00\x01\x07\x0A\x0D\x1A\x1B\x7F", 8)),
      " ☺•◙♪→←⌂");
  for (unsigned char b = 1; b < 32; ++b)
    EXPECT_GE(Cp437Glyph(b), 0x80u) << int{b};
}

TEST(HostText, FileNamesAndTheCommandLine) {
  EXPECT_EQ(Cp437ToHostUtf8("M\x8ERZ\\\x01"), "MÄRZ\\\x01");
  EXPECT_EQ(Utf8ToCp437("märz ═"), "m\x84rz \xCD");
  // Characters the code page lacks and broken UTF-8 become "?", which no
  // file name may hold.
  EXPECT_EQ(Utf8ToCp437("a€b\xFF\xC3"), "a?b??");
  EXPECT_EQ(HostUtf8ToCp437("d\xC3\xA9j\xC3\xA0"), "d\x82j\x85");
  EXPECT_FALSE(HostUtf8ToCp437("€").has_value());
  EXPECT_FALSE(HostUtf8ToCp437("\xC0\x80").has_value());  // overlong NUL
}

}  // namespace
}  // namespace quillpod
