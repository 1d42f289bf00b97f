/*
 * Measures runs of ASCII a word at a time and encodes code points as one to four UTF-8 bytes.
 * AsciiRun masks out the high bits and lets BytesBeforeHigh turn the first one set into a byte
 * count.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace quillpod {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080U;

std::uint64_t WordAt(const char* bytes) {
  std::uint64_t word;
  // memcpy because the text may start at an address not aligned for a 64-bit load.
  std::memcpy(&word, bytes, 8);
  return word;
}

}  // namespace

std::size_t AsciiRun(std::string_view text, std::size_t from) {
  const std::size_t size = text.size();
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    if (const std::uint64_t high = WordAt(text.data() + i) & kHighBits) {
      return i - from + BytesBeforeHigh(high);
    }
  }
  if (i == size) return size - from;
  // The last few bytes as the word that ends the text, where that word
  // lies after `from`: its bytes before i are ASCII already.
  if (size - from >= 8) {
    // With size 11 and from 0, i stops at 8 and this word covers bytes 3 to 10; a first high byte
    // at 9 gives 3 + 6 - 0 = 9.
    const std::uint64_t high = WordAt(text.data() + size - 8) & kHighBits;
    return high == 0 ? size - from : size - 8 + BytesBeforeHigh(high) - from;
  }
  while (i < size && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i - from;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For é, U+00E9, this gives C3 and the next line A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace quillpod
