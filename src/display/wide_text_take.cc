#include "display/wide_text_take.h"

#include "display/display_codes.h"
#include "text/wide_step_bytes.h"

namespace quillpod {

#ifdef QUILLPOD_WIDE_STEPS
namespace {

constexpr std::size_t kStep = kWideStep;
// A code that begins in a step's last three bytes ends in the next one:
// the loads one to three bytes on read it whole.
constexpr std::size_t kStepReach = kStep + kColourCodeSize - 1;
static_assert(kColourCodeSize == 4, "a step reads a code's four bytes");

// The hexadecimal digits, as HexDigitValue reads them: 0-9, A-F, a-f.
QUILLPOD_WIDE inline __mmask64 HexDigits(__m512i b) {
  // Setting bit 5 makes A-F a-f, and takes no other byte into a-f.
  return InRange(b, '0', 10) |
         InRange(_mm512_or_si512(b, _mm512_set1_epi8(0x20)), 'a', 6);
}

// The cells of characters[16 * kPart] on, sixteen of them or up to the
// count drawn in all, whichever is fewer: the cells past are not written.
template <int kPart>
QUILLPOD_WIDE inline void DrawPart(__m512i characters, std::size_t count,
                                   __m512i colours, Cell* cells) {
  // The zero-masking forms: GCC 12 warns of the others' undefined lanes.
  const __m128i part = _mm512_maskz_extracti32x4_epi32(0xF, characters, kPart);
  const __m512i words =
      _mm512_or_si512(_mm512_maskz_cvtepu8_epi32(0xFFFF, part), colours);
  const std::size_t drawn = count - 16 * kPart;
  const auto lanes = static_cast<__mmask16>(
      _bzhi_u32(0xFFFF, static_cast<unsigned>(drawn < 16 ? drawn : 16)));
  _mm512_mask_storeu_epi32(cells + 16 * kPart, lanes, words);
}

// The first count (up to 64) of characters as cells.
QUILLPOD_WIDE inline void DrawCells(__m512i characters, std::size_t count,
                                    __m512i colours, Cell* cells) {
  DrawPart<0>(characters, count, colours, cells);
  if (count <= 16) return;
  DrawPart<1>(characters, count, colours, cells);
  if (count <= 32) return;
  DrawPart<2>(characters, count, colours, cells);
  if (count <= 48) return;
  DrawPart<3>(characters, count, colours, cells);
}

}  // namespace

// Built for the instructions it uses, where the rest of the program is not.
QUILLPOD_WIDE WideTaken TakeTextsWide(std::string_view bytes, std::size_t at,
                                      unsigned char start,
                                      std::uint32_t colours, Cell* cells,
                                      std::size_t drawn, std::size_t room) {
  static_assert(sizeof(Cell) == sizeof(std::uint32_t) &&
                offsetof(Cell, character) == 0);
  const __m512i start_bytes = _mm512_set1_epi8(static_cast<char>(start));
  const __m512i code_first = _mm512_set1_epi8(kColourCodeStart[0]);
  const __m512i code_second = _mm512_set1_epi8(kColourCodeStart[1]);
  const __m512i cell_colours = _mm512_set1_epi32(static_cast<int>(colours));
  WideTaken taken;
  while (bytes.size() - at >= kStepReach) {
    const char* const step = bytes.data() + at;
    const __m512i b0 = _mm512_loadu_si512(step);
    const __m512i b1 = _mm512_loadu_si512(step + 1);
    const __m512i b2 = _mm512_loadu_si512(step + 2);
    const __m512i b3 = _mm512_loadu_si512(step + 3);
    const __mmask64 starts = _mm512_cmpeq_epi8_mask(b0, start_bytes);
    const __mmask64 codes = starts & _mm512_cmpeq_epi8_mask(b0, code_first) &
                            _mm512_cmpeq_epi8_mask(b1, code_second) &
                            HexDigits(b2) & HexDigits(b3);
    // What ends the take: a control byte, or a start byte of no code.  A
    // code's other three bytes are neither, so no code before it reaches
    // past it.
    const std::uint64_t ends =
        _mm512_cmplt_epu8_mask(b0, _mm512_set1_epi8(0x20)) | (starts & ~codes);
    const auto used = static_cast<unsigned>(_tzcnt_u64(ends));  // 64: none
    const std::uint64_t within = _bzhi_u64(~0ULL, used);
    const std::uint64_t code_starts = codes & within;
    const std::uint64_t code_bytes =
        code_starts | code_starts << 1 | code_starts << 2 | code_starts << 3;
    const std::uint64_t text = within & ~code_bytes;
    const auto count = static_cast<std::size_t>(_mm_popcnt_u64(text));
    // A text that reaches room: the eight-byte steps find which it is.
    if (drawn + count >= room) break;
    DrawCells(_mm512_maskz_compress_epi8(text, b0), count, cell_colours,
              cells + drawn);
    drawn += count;
    if (used < kStep) {
      at += used;
      taken.ended = true;
      break;
    }
    // A code in the step's last three bytes: the next step starts after it.
    const std::uint64_t across = code_starts >> (kStep - kColourCodeSize + 1);
    at += kStep + (across == 0 ? 0 : _tzcnt_u64(across) + 1);
  }
  taken.at = at;
  taken.cells = drawn;
  return taken;
}

#else

WideTaken TakeTextsWide(std::string_view, std::size_t at, unsigned char,
                        std::uint32_t, Cell*, std::size_t drawn, std::size_t) {
  return WideTaken{at, drawn, false};
}

#endif

}  // namespace quillpod
