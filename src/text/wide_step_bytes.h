// What the sixty-four-byte steps (wide_steps.h) share: a step's size and
// the tests they make of all of a step's bytes at once.  Only for the
// files that take such steps, and only where QUILLPOD_WIDE_STEPS is set.
#pragma once

#include <cstddef>

#include "text/wide_steps.h"

#ifdef QUILLPOD_WIDE_STEPS
#include <immintrin.h>

namespace quillpod {

inline constexpr std::size_t kWideStep = 64;

// The bytes of b from low to low + count - 1, as a mask.
QUILLPOD_WIDE inline __mmask64 InRange(__m512i b, char low, char count) {
  return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8(low)),
                                _mm512_set1_epi8(count));
}

}  // namespace quillpod

#endif
