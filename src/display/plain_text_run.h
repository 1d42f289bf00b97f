// Runs of plain text in a block of a display file: the bytes drawn as they
// stand, found many at a time, for the lexer's and the renderer's fast
// paths.
#pragma once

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

// As PlainTextEnd, stopping at the byte other too (the code start byte of
// a dialect written, for the dialect writer's take).
inline std::size_t PlainTextEnd(std::string_view block, std::size_t from,
                                unsigned char start, unsigned char other) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t end = from;
  if constexpr (std::endian::native == std::endian::little) {
    while (end + 8 <= block.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, block.data() + end, sizeof word);
      const std::uint64_t starts = word ^ (kOnes * start);
      const std::uint64_t others = word ^ (kOnes * other);
      const std::uint64_t special =
          (((word - kOnes * 0x20) & ~word) | ((starts - kOnes) & ~starts) |
           ((others - kOnes) & ~others)) &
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

// Where the run of plain text that starts at block[from] ends: the first
// byte at or after from that is not plain text, or block.size().  Eight
// bytes at a time where the byte order allows (a word of text between two
// colour codes is a few bytes, and a byte-by-byte loop mispredicts its end
// every time); each byte below 0x20 or equal to start sets its high bit in
// the mask, exactly at the first such byte and maybe at later ones.
inline std::size_t PlainTextEnd(std::string_view block, std::size_t from,
                                unsigned char start) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t end = from;
  if constexpr (std::endian::native == std::endian::little) {
    while (end + 8 <= block.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, block.data() + end, sizeof word);
      const std::uint64_t starts = word ^ (kOnes * start);
      const std::uint64_t special =
          (((word - kOnes * 0x20) & ~word) | ((starts - kOnes) & ~starts)) &
          kHighBits;
      if (special != 0) return end + std::countr_zero(special) / 8;
      end += 8;
    }
  }
  while (end < block.size() &&
         IsPlainText(static_cast<unsigned char>(block[end]), start)) {
    ++end;
  }
  return end;
}

}  // namespace quillpod
