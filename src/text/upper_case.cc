#include "text/upper_case.h"

#include <array>

namespace quillpod {
namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b)
    table[b] = static_cast<unsigned char>(b - 32);
  // ä ö ü é ñ å ç and their capitals in code page 437.
  table[132] = 142;
  table[148] = 153;
  table[129] = 154;
  table[130] = 144;
  table[164] = 165;
  table[134] = 143;
  table[135] = 128;
  return table;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

}  // namespace

char UpperCase(char byte) {
  return static_cast<char>(kUpper[static_cast<unsigned char>(byte)]);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCase(c);
  return out;
}

}  // namespace quillpod
