// Runs of plain text in a block of a display file: the bytes drawn as they
// stand, found many at a time, for the lexer's and the renderer's fast
// paths.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillpod {

// Bytes drawn as they stand: all but the control bytes (the line ends, ESC
// and ^Z among them) and the byte that may start a code of the dialect
// ("@" in pelgar's; start 0: none).
constexpr bool IsPlainText(unsigned char c, unsigned char start) {
  return c >= 0x20 && c != start;
}

// The high bit of each byte of word (eight bytes, the first lowest) that is
// a control byte, and of each that equals byte: exact at the lowest byte
// found, maybe set at later ones (a borrow runs on), which the scan's
// first hit does not look at.
constexpr std::uint64_t ControlsOf(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  return (word - kOnes * 0x20) & ~word;
}
constexpr std::uint64_t BytesEqualTo(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t same = word ^ (kOnes * byte);
  return (same - kOnes) & ~same;
}
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The eight bytes as a word, the first lowest, in either byte order.
inline std::uint64_t LowFirstWord(const unsigned char* eight) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, eight, sizeof word);
  } else {
    for (int k = 7; k >= 0; --k) word = word << 8 | eight[k];
  }
  return word;
}

// The eight bytes of block from at on (LowFirstWord), zeros after its end:
// control bytes, which end any text.
inline std::uint64_t EightBytesAt(std::string_view block, std::size_t at) {
  // Most words lie whole in the block: one load, nothing else.
  if (at + 8 <= block.size()) {
    return LowFirstWord(reinterpret_cast<const unsigned char*>(block.data()) +
                        at);
  }
  std::array<unsigned char, 8> eight{};
  std::memcpy(eight.data(), block.data() + at, block.size() - at);
  return LowFirstWord(eight.data());
}

// How many of the eight bytes of word (LowFirstWord) are plain text
// before the first that is not: 0 to 8.  For a start byte below 0x80, as
// every dialect's is: a byte from 0x80 up is then neither a control nor
// start, and a byte below it has the high bit of its xor with start clear
// too, so one test of the bytes' own high bits serves both ControlsOf's
// and BytesEqualTo's (three instructions less on each word).
constexpr std::size_t PlainTextInWord(std::uint64_t word, unsigned char start) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t same = word ^ (kOnes * start);
  const std::uint64_t special =
      ((word - kOnes * 0x20) | (same - kOnes)) & ~word & kHighBits;
  // countr_zero(0) is 64: eight bytes, with no branch.
  return static_cast<std::size_t>(std::countr_zero(special)) / 8;
}

// Where the run of plain text that starts at block[from] ends, stopping at
// the byte other too (the code start byte of a dialect written, for the
// dialect writer's take): the first byte at or after from that is not plain
// text or is other, or block.size().  Eight bytes at a time where the byte
// order allows (a word of text between two colour codes is a few bytes,
// and a byte-by-byte loop mispredicts its end every time).
inline std::size_t PlainTextEnd(std::string_view block, std::size_t from,
                                unsigned char start, unsigned char other) {
  std::size_t end = from;
  if constexpr (std::endian::native == std::endian::little) {
    while (end + 8 <= block.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, block.data() + end, sizeof word);
      const std::uint64_t special =
          (ControlsOf(word) | BytesEqualTo(word, start) |
           BytesEqualTo(word, other)) &
          kHighBits;
      if (special != 0) return end + std::countr_zero(special) / 8;
      end += 8;
    }
  }
  while (end < block.size() &&
         IsPlainText(static_cast<unsigned char>(block[end]), start) &&
         static_cast<unsigned char>(block[end]) != other) {
    ++end;
  }
  return end;
}

// As above, with no other byte: other is start itself, which the compiler
// then tests once.
inline std::size_t PlainTextEnd(std::string_view block, std::size_t from,
                                unsigned char start) {
  return PlainTextEnd(block, from, start, start);
}

}  // namespace quillpod
