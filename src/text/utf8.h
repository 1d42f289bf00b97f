// UTF-8: the one codec of both programs.  Every UTF-8 input (the text,
// the values of QUILLPOD.CFG, the command lines, host file names) is
// decoded with Utf8Step, every UTF-8 output encoded with AppendUtf8.
//
// A byte that cannot continue the sequence it stands in ends that sequence
// there: the bytes so far are one invalid piece (written as one "?"), and
// that byte starts afresh.  So "M\xE2\x80x" is M, one invalid piece, x; a
// lead byte of a 4-byte form cut after two continuation bytes is one piece
// too.  Overlong forms (C0, C1, E0 80), surrogates (ED A0) and code points
// past U+10FFFF (F4 90, F5-FF) go wrong at the byte that makes them so.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillpod {

// One character decoded, or one maximal invalid piece: `Length` bytes
// (at least one) either way.
struct Utf8Character {
  char32_t code_point = 0;  // 0 for an invalid piece
  std::size_t length = 1;
  bool valid = false;
};

namespace utf8_detail {

// How a lead byte starts a sequence: the bytes that follow it and the range
// the first of them must lie in.
struct Lead {
  int following = 0;  // 0: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

constexpr Lead LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {};  // a continuation byte alone, C0, C1, F5-FF
}

}  // namespace utf8_detail

// The character (or invalid piece) that starts at text[at], at < size.
// Inline: the text converter calls it for every character above ASCII.
inline Utf8Character Utf8Step(std::string_view text, std::size_t at) {
  const auto first = static_cast<unsigned char>(text[at]);
  if (first < 0x80) return {first, 1, true};
  const utf8_detail::Lead lead = utf8_detail::LeadOf(first);
  if (lead.following == 0) return {};
  char32_t code_point = first & (0x3F >> lead.following);
  unsigned char low = lead.low, high = lead.high;
  std::size_t length = 1;
  for (int k = 0; k < lead.following; ++k) {
    if (at + length >= text.size()) return {0, length, false};
    const auto byte = static_cast<unsigned char>(text[at + length]);
    if (byte < low || byte > high) return {0, length, false};
    code_point = (code_point << 6) | (byte & 0x3F);
    low = 0x80, high = 0xBF;
    ++length;
  }
  return {code_point, length, true};
}

// A two- or three-byte sequence decoded without a branch, for the fast
// paths that take most of a text's characters so: `bytes` holds its first
// bytes, the first in the low byte (0 past the text's end, which no
// sequence takes as a continuation byte).  Both lengths are decoded and
// one chosen, so that a text mixing them does not mispredict.  Length 0
// for anything else: a four-byte, cut, invalid or overlong three-byte
// sequence.  C0 and C1 (overlong two bytes) give the code points below
// U+0080 they spell, a surrogate itself: no form is looked up for those.
struct ShortUtf8 {
  char32_t code_point = 0;
  std::size_t length = 0;  // 2, 3, or 0 for none
};

inline ShortUtf8 ShortUtf8Sequence(std::uint32_t bytes) {
  const std::uint32_t second = bytes >> 8 & 0x3F, third = bytes >> 16 & 0x3F;
  const bool two = (bytes & 0xC0E0) == 0x80C0;
  const bool three = (bytes & 0xC0C0F0) == 0x8080E0;
  // A mask rather than a choice, which compilers make a branch.
  const std::uint32_t is_three = 0u - three;
  const char32_t code_point =
      (((bytes & 0x0F) << 12 | second << 6 | third) & is_three) |
      (((bytes & 0x1F) << 6 | second) & ~is_three);
  // Overlong three-byte forms are below U+0800.
  if (!(two | (three & (code_point >= 0x800)))) return {};
  return {code_point, std::size_t{2} + three};
}

// How many bytes from `from` on are below 128 (most of a sysop's text):
// eight at a time, the word that holds the first byte of 128 or more by
// where its first high bit stands, the last few bytes as the word that
// ends the text (one by one only in a text of under eight bytes).
std::size_t AsciiRun(std::string_view text, std::size_t from);

// How many of a word's eight bytes, in text order, come before its first
// byte with the high bit set (`high`: the word's high bits, not all 0).
inline std::size_t BytesBeforeHigh(std::uint64_t high) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

// Appends the UTF-8 form of a code point to out.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace quillpod
