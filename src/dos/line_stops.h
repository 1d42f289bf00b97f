// Where a line of the input text stops: CR and LF end a line (CR LF is one
// line end), and byte 26 (^Z) ends the text, and with it the line that
// stands before it.  ReadLine looks for the first of them in each block.
#pragma once

#include <array>

namespace quillpod {

inline constexpr char kEndOfText = 26;

// The stop set, one entry a byte value: the scans below stop exactly at
// these.
constexpr std::array<bool, 256> MakeLineStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops[static_cast<unsigned char>(kEndOfText)] =
      true;
  return stops;
}
inline constexpr std::array<bool, 256> kLineStops = MakeLineStops();

// The first stop from begin on, or end when there is none: sixteen bytes a
// test where the host has vectors (SSE2), else as FindLineStopByWords.
const char* FindLineStop(const char* begin, const char* end);
// The same, eight bytes a test in a 64-bit word: the way of hosts without
// vectors, open to tests everywhere.
const char* FindLineStopByWords(const char* begin, const char* end);

}  // namespace quillpod
