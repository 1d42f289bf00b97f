// The "@" display codes of a display file, the rules quillpod writes by and
// quillpod-view reads by:
//   @Xbf      b and f hexadecimal digits, in either case: background b
//             (8-F also blinking), foreground f, in DOS colour numbers
//   @CLS@     clears the screen
//   @PAUSE@   waits for Enter
//   @MOREON@  a "more" pause after every 24 rows
// Any other "@" text is shown as it stands.  And the tab stop of a line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace quillpod {

// The value of a hexadecimal digit of a colour code, either case; -1 for
// any other byte.
// Each byte's value as a hexadecimal digit, -1 when it is none: one look-up,
// for the codes read by the million.
inline constexpr std::array<signed char, 256> kHexDigitValues = [] {
  std::array<signed char, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[static_cast<std::size_t>(c)] =
        static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                        : -1);
  }
  return values;
}();

constexpr int HexDigitValue(unsigned char c) { return kHexDigitValues[c]; }

// The digit of value 0-15 (its low 4 bits), upper case as codes are
// written.
constexpr char HexDigit(int value) { return "0123456789ABCDEF"[value & 15]; }

constexpr bool IsHexDigit(char c) {
  return HexDigitValue(static_cast<unsigned char>(c)) >= 0;
}

// Text with its hexadecimal letters upper case, as codes are written:
// "@x0b" becomes "@x0B" (only the digits a-f change).
inline std::string WithUpperHexDigits(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// "@X" and its two digits, background first.
inline constexpr std::string_view kColourCodeStart = "@X";
inline constexpr std::size_t kColourCodeSize = 4;

// A whole colour code starts text.
constexpr bool StartsWithColourCode(std::string_view text) {
  return text.size() >= kColourCodeSize && text.starts_with(kColourCodeStart) &&
         IsHexDigit(text[2]) && IsHexDigit(text[3]);
}

// The DOS attribute byte that a whole colour code at the start of text
// gives (its background digit high, its foreground digit low; a background
// digit 8-F is blink), or -1 when none starts there.
constexpr int ColourCodeByte(std::string_view text) {
  if (!StartsWithColourCode(text)) return -1;
  return HexDigitValue(static_cast<unsigned char>(text[2])) << 4 |
         HexDigitValue(static_cast<unsigned char>(text[3]));
}

// As ColourCodeByte but negative (not only -1) for none, for four bytes
// known to lie in the block: the digits' values combined before they are
// tested (a digit that is none makes the byte negative), for a fast path
// that reads codes by the million.
constexpr int ColourCodeByteOfFour(const char* four) {
  if (four[0] != kColourCodeStart[0] || four[1] != kColourCodeStart[1]) {
    return -1;
  }
  return HexDigitValue(static_cast<unsigned char>(four[2])) * 16 |
         HexDigitValue(static_cast<unsigned char>(four[3]));
}

enum class NamedCode { kClearScreen, kPause, kMoreOn };

struct NamedCodeText {
  std::string_view text;  // its length is the code's
  NamedCode code;
};

// Upper case only: "@cls@" is text.
inline constexpr NamedCodeText kNamedCodes[] = {
    {"@CLS@", NamedCode::kClearScreen},
    {"@PAUSE@", NamedCode::kPause},
    {"@MOREON@", NamedCode::kMoreOn},
};
static_assert(std::all_of(std::begin(kNamedCodes), std::end(kNamedCodes),
                          [](const NamedCodeText& named) {
                            return named.text.front() ==
                                   kColourCodeStart.front();
                          }),
              "DisplayCodeLength looks for codes at an \"@\" only");

// The bytes a code's name is made of, as the board writes them: between
// two "@" they make a code, one the board may not know.
constexpr bool IsCodeNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The most bytes a code takes, its two "@" and an unknown name included:
// text further than this from its last "@" cannot end a code.
inline constexpr std::size_t kLongestCode = 16;

// The length of the colour or named code at the start of text, 0 when none
// starts there.
constexpr std::size_t DisplayCodeLength(std::string_view text) {
  // Every code starts with "@": text mostly does not.
  if (text.empty() || text.front() != kColourCodeStart.front()) return 0;
  if (StartsWithColourCode(text)) return kColourCodeSize;
  for (const NamedCodeText& named : kNamedCodes) {
    if (text.starts_with(named.text)) return named.text.size();
  }
  return 0;
}

// A tab moves to the next multiple of 8 columns.
inline constexpr int kTabStop = 8;

// The column (counted from 1) a tab at column moves to, before any screen
// edge stops it.
template <typename Column>
constexpr Column ColumnAfterTab(Column column) {
  return (column - 1) / kTabStop * kTabStop + kTabStop + 1;
}

}  // namespace quillpod
