#include "dos/line_stops.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillpod {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Not 0 exactly when some byte of word is 0 (though its bits do not tell
// which one): the word is then looked at byte by byte.
constexpr std::uint64_t ZeroByteIn(std::uint64_t word) {
  return (word - kOnes) & ~word & kHighs;
}

// LF and ^Z differ in bit 4 alone: each byte with that bit set is one
// test for both.
static_assert(('\n' | 0x10) == kEndOfText);
constexpr std::uint64_t kBit4 = kOnes * 0x10;

// Not 0 exactly when some byte of word is a stop.
constexpr std::uint64_t StopIn(std::uint64_t word) {
  return ZeroByteIn((word | kBit4) ^ (kOnes * kEndOfText)) |
         ZeroByteIn(word ^ (kOnes * '\r'));
}

// The bytes before the first stop, one at a time.
const char* FindLineStopByBytes(const char* begin, const char* end) {
  while (begin != end && !kLineStops[static_cast<unsigned char>(*begin)]) {
    ++begin;
  }
  return begin;
}

#if defined(__SSE2__)
// 0xFF in each byte of the sixteen at from that is a stop, else 0 (LF
// and ^Z found by one compare, as in StopIn).
__m128i StopBytesIn16(const char* from) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  return _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x10)),
                                     _mm_set1_epi8(kEndOfText)),
                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
}

// One bit a byte, the first lowest.
unsigned BitsOf(__m128i bytes) {
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}
#endif

}  // namespace

const char* FindLineStopByWords(const char* begin, const char* end) {
  while (end - begin >= 8) {
    std::uint64_t word;
    std::memcpy(&word, begin, sizeof word);
    if (StopIn(word) != 0) break;
    begin += 8;
  }
  return FindLineStopByBytes(begin, end);
}

const char* FindLineStop(const char* begin, const char* end) {
#if defined(__SSE2__)
  if (end - begin >= 16) {
    const char* const last = end - 16;
    for (; begin < last; begin += 16) {
      if (const unsigned stops = BitsOf(StopBytesIn16(begin)); stops != 0) {
        return begin + std::countr_zero(stops);
      }
    }
    // The last sixteen bytes, some of them looked at already and found no
    // stop: the first stop among them is the first from begin on.
    const unsigned stops = BitsOf(StopBytesIn16(last));
    return stops != 0 ? last + std::countr_zero(stops) : end;
  }
#endif
  return FindLineStopByWords(begin, end);
}

}  // namespace quillpod
