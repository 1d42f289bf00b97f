#include "text/wide_utf8_forms.h"

#include <array>
#include <cstdint>

#include "text/cp437_fallbacks.h"
#include "text/utf8.h"
#include "text/wide_step_bytes.h"

namespace quillpod {

#ifdef QUILLPOD_WIDE_STEPS
namespace {

constexpr std::size_t kStep = kWideStep;

// The bytes of b whose bits under mask are value's, as a mask.
QUILLPOD_WIDE inline __mmask64 Masked(__m512i b, char mask, char value) {
  return _mm512_cmpeq_epi8_mask(_mm512_and_si512(b, _mm512_set1_epi8(mask)),
                                _mm512_set1_epi8(value));
}

// The one-byte forms of the two blocks most texts' characters come from,
// each of 128 code points, for byte look-ups of a whole step: U+0080 to
// U+00FF (accented letters, the no-break space), and U+2000 to U+207F
// (typographic quotes, dashes, the ellipsis).  0 where a character's form is
// not one byte (no form is a 0 byte).
struct OneByteForms {
  alignas(64) std::array<unsigned char, 128> latin1{};
  alignas(64) std::array<unsigned char, 128> punctuation{};
};

const OneByteForms& TheOneByteForms() {
  static const OneByteForms forms = [] {
    OneByteForms made;
    for (char32_t k = 0; k < 128; ++k) {
      const auto one_byte = [](char32_t code_point) {
        const std::uint32_t form = PackedCp437Form(code_point);
        return static_cast<unsigned char>(form >> 24 == 1 ? form & 0xFF : 0);
      };
      made.latin1[k] = one_byte(0x80 + k);
      made.punctuation[k] = one_byte(0x2000 + k);
    }
    return made;
  }();
  return forms;
}

// The place in a 128-entry table of OneByteForms of the character whose
// bytes before its last are half_of (bit 0: the table's half) and whose
// last is last.
QUILLPOD_WIDE inline __m512i FormIndex(__m512i half_of, __m512i last) {
  const __m512i half = _mm512_and_si512(half_of, _mm512_set1_epi8(1));
  return _mm512_or_si512(_mm512_slli_epi16(half, 6),
                         _mm512_and_si512(last, _mm512_set1_epi8(0x3F)));
}

// The forms of 64 characters at once from a 128-entry table.
QUILLPOD_WIDE inline __m512i LookUp(const std::array<unsigned char, 128>& table,
                                    __m512i index) {
  return _mm512_permutex2var_epi8(_mm512_load_si512(table.data()), index,
                                  _mm512_load_si512(table.data() + 64));
}

// The forms of the step's sequences that start at starts, each where its
// first byte stands in b (b1 and b2: the step's bytes one and two on),
// looked up 64 at once for the two blocks of OneByteForms and one by one
// for the rest.  False where one has no one-byte form.
QUILLPOD_WIDE bool PutForms(const unsigned char* in, __m512i& b, __m512i b1,
                            __m512i b2, __mmask64 starts, __mmask64 three,
                            const OneByteForms& forms) {
  // U+0080 to U+00FF: C2 or C3 and one more byte.
  const __mmask64 latin1 = starts & ~three & InRange(b, '\xC2', 2);
  // U+2000 to U+207F: E2, 80 or 81, and one more byte.
  const __mmask64 punctuation =
      starts & three & _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('\xE2')) &
      InRange(b1, '\x80', 2);
  b = _mm512_mask_mov_epi8(b, latin1, LookUp(forms.latin1, FormIndex(b, b1)));
  b = _mm512_mask_mov_epi8(b, punctuation,
                           LookUp(forms.punctuation, FormIndex(b1, b2)));
  if (_mm512_mask_testn_epi8_mask(latin1 | punctuation, b, b) != 0) {
    return false;
  }
  std::uint64_t rest = starts & ~(latin1 | punctuation);
  if (rest == 0) return true;
  alignas(64) unsigned char put[kStep];
  _mm512_store_si512(put, b);
  for (; rest != 0; rest = _blsr_u64(rest)) {
    const std::size_t place = _tzcnt_u64(rest);
    // The sequence's bytes, and no more: for two bytes the second stands
    // in for a third, which the decoder then leaves unused.
    const unsigned char* first = in + place;
    const std::uint32_t bytes = first[0] | first[1] << 8 |
                                std::uint32_t{first[1 + (three >> place & 1)]}
                                    << 16;
    const std::uint32_t form =
        PackedCp437Form(ShortUtf8Sequence(bytes).code_point);
    if (form >> 24 != 1) return false;
    put[place] = static_cast<unsigned char>(form & 0xFF);
  }
  b = _mm512_load_si512(put);
  return true;
}

// The bytes of b `by` places on (`by` 1 or 2), 0 past its end.
QUILLPOD_WIDE inline __m512i BytesOn(__m512i b, char by) {
  const __m512i places = _mm512_add_epi8(
      _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50,
                      49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36,
                      35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                      21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                      6, 5, 4, 3, 2, 1, 0),
      _mm512_set1_epi8(by));
  return _mm512_maskz_permutexvar_epi8(~0ULL >> by, places, b);
}

// One step of up to 64 bytes at `at`: true where it converted them all.
QUILLPOD_WIDE inline bool TakeStep(std::string_view utf8, FormsTaken& at,
                                   char* out, const OneByteForms& forms) {
  const auto* in =
      reinterpret_cast<const unsigned char*>(utf8.data()) + at.read;
  const std::size_t left = utf8.size() - at.read;
  std::size_t step = left < kStep ? left : kStep;
  // Bytes past the line are neither loaded nor stored: they read as 0.
  __m512i b = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ULL, step), in);
  const __mmask64 high = _mm512_movepi8_mask(b);
  if (high == 0) {
    _mm512_mask_storeu_epi8(out + at.written, _bzhi_u64(~0ULL, step), b);
    at.read += step;
    at.written += step;
    return true;
  }
  const __mmask64 continuation = Masked(b, '\xC0', '\x80');
  const __mmask64 two = Masked(b, '\xE0', '\xC0');
  const __mmask64 three = Masked(b, '\xF0', '\xE0');
  // Each start followed by exactly its continuation bytes, as far as the
  // bytes loaded go (none stands past them).
  if ((high & ~continuation & ~(two | three)) != 0 ||
      continuation !=
          ((two << 1 | three << 1 | three << 2) & _bzhi_u64(~0ULL, step))) {
    return false;
  }
  // A sequence that the bytes' end cuts starts the next step; all before
  // it are whole, or the byte it starts with would be a continuation.
  const __mmask64 last = std::uint64_t{1} << (step - 1);
  const __mmask64 cut = (two & last) | (three & (last | last >> 1));
  // (No branch: whether a step's end cuts a sequence is a toss-up.)
  const std::size_t cut_at = _tzcnt_u64(cut);
  step = cut_at < step ? cut_at : step;
  if (step == 0) return false;
  const __mmask64 in_step = _bzhi_u64(~0ULL, step);
  // Every sequence before the cut lies whole in b, so its second and third
  // bytes are b's own, one and two places on.
  const __m512i b1 = BytesOn(b, 1);
  const __m512i b2 = BytesOn(b, 2);
  if (!PutForms(in, b, b1, b2, (two | three) & in_step, three, forms)) {
    return false;
  }
  // Each character one byte, at its sequence's first.
  const __mmask64 kept = in_step & ~continuation;
  const std::size_t count = _mm_popcnt_u64(kept);
  _mm512_mask_storeu_epi8(out + at.written, _bzhi_u64(~0ULL, count),
                          _mm512_maskz_compress_epi8(kept, b));
  at.read += step;
  at.written += count;
  return true;
}

QUILLPOD_WIDE FormsTaken TakeSteps(std::string_view utf8, FormsTaken from,
                                   char* out, const OneByteForms& forms) {
  while (from.read < utf8.size() && TakeStep(utf8, from, out, forms)) {
  }
  return from;
}

}  // namespace

FormsTaken TakeFormsWide(std::string_view utf8, FormsTaken from, char* out) {
  return TakeSteps(utf8, from, out, TheOneByteForms());
}

#else

FormsTaken TakeFormsWide(std::string_view, FormsTaken from, char*) {
  return from;
}

#endif

}  // namespace quillpod
