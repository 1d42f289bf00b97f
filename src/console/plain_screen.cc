#include "console/plain_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/cp437.h"

namespace quillpod {
namespace {

// Each byte's glyph as UTF-8, made once: rows are turned into text by the
// million when a long file scrolls by.
struct GlyphTable {
  GlyphTable() {
    for (int byte = 0; byte < 256; ++byte) {
      std::string utf8;
      AppendUtf8(Cp437Glyph(static_cast<unsigned char>(byte)), utf8);
      // At most 3 bytes, then the size: one word to store and measure.
      std::array<char, 4> bytes{};
      std::copy(utf8.begin(), utf8.end(), bytes.begin());
      bytes[3] = static_cast<char>(utf8.size());
      std::memcpy(&packed[static_cast<std::size_t>(byte)], bytes.data(),
                  sizeof(std::uint32_t));
      blank[static_cast<std::size_t>(byte)] =
          Cp437Glyph(static_cast<unsigned char>(byte)) == U' ';
    }
  }
  // The glyph's bytes in memory order, its size in the fourth byte.
  std::array<std::uint32_t, 256> packed{};
  std::array<bool, 256> blank{};
};

// Made before main: a function's own static would be checked, and its
// frame set up, on each of the million rows.
const GlyphTable kGlyphTable;

const GlyphTable& Glyphs() { return kGlyphTable; }

constexpr std::size_t GlyphSize(std::uint32_t packed) {
  return std::endian::native == std::endian::little ? packed >> 24
                                                    : packed & 0xFF;
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Of eight bytes in a word: a byte below 0x20, or from 0x7F up, sets a
// high bit (maybe others after it too: then the bytes go one by one,
// which is never wrong); 0 when all eight are printable ASCII.
constexpr std::uint64_t OutsideAscii(std::uint64_t word) {
  return (((word - kOnes * 0x20) & ~word) | (word + kOnes * 0x01) | word) &
         kHighBits;
}

#if defined(__GNUC__) && __has_builtin(__builtin_shufflevector) && \
    __has_builtin(__builtin_convertvector)
#define QUILLPOD_CELL_VECTORS 1
// Four cells as one vector: a row's characters picked out and its blanks
// found eight cells in a few instructions.
using FourCells = std::uint32_t __attribute__((vector_size(16)));
using EightHalves = std::uint16_t __attribute__((vector_size(16)));
using EightBytes = unsigned char __attribute__((vector_size(8)));
using TwoLongs = std::uint64_t __attribute__((vector_size(16)));
using SixteenHalves = std::uint16_t __attribute__((vector_size(32)));
using SixteenBytes = unsigned char __attribute__((vector_size(16)));
using ThirtyTwoHalves = std::uint16_t __attribute__((vector_size(64)));
using ThirtyTwoBytes = unsigned char __attribute__((vector_size(32)));
#endif

// The characters of the eight cells at cells, one byte each in order.
// Little-endian only: a cell's character is its word's low byte.
std::uint64_t CharactersOfEightCells(const Cell* cells) {
  static_assert(offsetof(Cell, character) == 0);
  std::uint64_t characters = 0;
#ifdef QUILLPOD_CELL_VECTORS
  // Each half word cut to its low byte twice: a cell's (character,
  // foreground) half, then its (character, blink) pair, which the compiler
  // makes two packs.
  SixteenHalves halves;
  std::memcpy(&halves, cells, sizeof halves);
  const auto pairs = __builtin_convertvector(halves, SixteenBytes);
  const EightBytes bytes =
      __builtin_convertvector(reinterpret_cast<EightHalves>(pairs), EightBytes);
  std::memcpy(&characters, &bytes, sizeof characters);
#else
  std::array<unsigned char, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = cells[i].character;
  std::memcpy(&characters, bytes.data(), sizeof characters);
#endif
  return characters;
}

// CharactersOfEightCells when every one of them is printable ASCII
// (0x20-0x7E, its own UTF-8 glyph); else 0.
std::uint64_t AsciiOfEightCells(const Cell* cells) {
  const std::uint64_t characters = CharactersOfEightCells(cells);
  return OutsideAscii(characters) == 0 ? characters : 0;
}

// The characters of the sixteen cells at cells into the sixteen bytes at
// out, when every one is printable ASCII: as AsciiOfEightCells twice, the
// last narrowing of both halves in one (four packs for sixteen cells).
bool AsciiOfSixteenCells(const Cell* cells, char* out) {
#ifdef QUILLPOD_CELL_VECTORS
  SixteenHalves first;
  SixteenHalves second;
  std::memcpy(&first, cells, sizeof first);
  std::memcpy(&second, cells + 8, sizeof second);
  const std::array<SixteenBytes, 2> pairs = {
      __builtin_convertvector(first, SixteenBytes),
      __builtin_convertvector(second, SixteenBytes)};
  SixteenHalves both;
  std::memcpy(&both, pairs.data(), sizeof both);
  const auto characters = __builtin_convertvector(both, SixteenBytes);
  const auto words = reinterpret_cast<TwoLongs>(characters);
  if ((OutsideAscii(words[0]) | OutsideAscii(words[1])) != 0) return false;
  std::memcpy(out, &characters, sizeof characters);
  return true;
#else
  const std::uint64_t first = AsciiOfEightCells(cells);
  const std::uint64_t second = AsciiOfEightCells(cells + 8);
  if (first == 0 || second == 0) return false;
  std::memcpy(out, &first, sizeof first);
  std::memcpy(out + 8, &second, sizeof second);
  return true;
#endif
}

// Whether the eight cells at cells are all spaces, whatever their colours.
bool EightSpaces(const Cell* cells) {
  static_assert(offsetof(Cell, character) == 0);
#ifdef QUILLPOD_CELL_VECTORS
  if constexpr (std::endian::native == std::endian::little) {
    FourCells low;
    FourCells high;
    std::memcpy(&low, cells, sizeof low);
    std::memcpy(&high, cells + 4, sizeof high);
    const auto differ =
        reinterpret_cast<TwoLongs>(((low ^ ' ') | (high ^ ' ')) & 0xFF);
    return (differ[0] | differ[1]) == 0;
  }
#endif
  for (std::size_t i = 0; i < 8; ++i) {
    if (cells[i].character != ' ') return false;
  }
  return true;
}

}  // namespace

void AppendPlainRow(const ScreenRow& row, std::string& out, int columns) {
  const GlyphTable& table = Glyphs();
  auto end = static_cast<std::size_t>(columns);
  // Trailing blanks: eight spaces at a time where two at least end the
  // row, the other blank glyphs cell by cell; most rows end at their last
  // character, or one space after it.
  while (end > 0 && table.blank[row[end - 1].character]) {
    if (end >= 8 && table.blank[row[end - 2].character] &&
        EightSpaces(&row[end - 8])) {
      end -= 8;
    } else {
      --end;
    }
  }
  // At most 3 bytes a glyph, the line end and a glyph's spare bytes: the
  // whole row made here, then appended in one copy (growing out to the
  // worst row's size would first zero what it grows by).
  std::array<char, kMaxScreenColumns * 3 + 4> text;
  char* at = text.data();
  std::size_t i = 0;
  while (i < end) {
    std::size_t one_by_one = end;
    if constexpr (std::endian::native == std::endian::little) {
      // Printable ASCII, most of a newsletter, sixteen cells a step, then
      // eight; where they are not all of it (art's block glyphs), they go
      // one by one.
      if (i + 16 <= end) {
        if (AsciiOfSixteenCells(&row[i], at)) {
          at += 16;
          i += 16;
          continue;
        }
        one_by_one = i + 16;
      } else if (i + 8 <= end) {
        const std::uint64_t ascii = AsciiOfEightCells(&row[i]);
        if (ascii != 0) {
          std::memcpy(at, &ascii, sizeof ascii);
          at += 8;
          i += 8;
          continue;
        }
        one_by_one = i + 8;
      } else if (i + 8 <= row.size()) {
        // The last few cells, read as eight: only the first of them count
        // (a borrow runs on only from a byte that is not ASCII itself).
        const std::size_t left = end - i;
        const std::uint64_t characters = CharactersOfEightCells(&row[i]);
        if ((OutsideAscii(characters) & ((std::uint64_t{1} << 8 * left) - 1)) ==
            0) {
          std::memcpy(at, &characters, sizeof characters);
          at += left;
          i = end;
          continue;
        }
      }
    }
    for (; i < one_by_one; ++i) {
      // All four bytes, whatever the glyph's size: one fixed store instead
      // of a copy of varying length.  The spare ones are overwritten by
      // the next glyph or the line end, and stay within text.
      const std::uint32_t glyph = table.packed[row[i].character];
      std::memcpy(at, &glyph, sizeof glyph);
      at += GlyphSize(glyph);
    }
  }
  *at++ = '\n';
  out.append(text.data(), static_cast<std::size_t>(at - text.data()));
}

void CellCharacters(const ScreenRow& row, std::size_t count, char* characters) {
  const Cell* cells = row.data();
  std::size_t i = 0;
  // Sixteen, then eight at a time, up to the cells that hold the last
  // (within the row): no cell by cell rest.
  if constexpr (std::endian::native == std::endian::little) {
#ifdef QUILLPOD_CELL_VECTORS
    for (; i < count && i + 16 <= row.size(); i += 16) {
      ThirtyTwoHalves halves;
      std::memcpy(&halves, cells + i, sizeof halves);
      const auto pairs = __builtin_convertvector(halves, ThirtyTwoBytes);
      const SixteenBytes bytes = __builtin_convertvector(
          reinterpret_cast<SixteenHalves>(pairs), SixteenBytes);
      std::memcpy(characters + i, &bytes, sizeof bytes);
    }
#endif
    for (; i < count && i + 8 <= row.size(); i += 8) {
      const std::uint64_t eight = CharactersOfEightCells(cells + i);
      std::memcpy(characters + i, &eight, sizeof eight);
    }
  }
  for (; i < count; ++i) {
    characters[i] = static_cast<char>(cells[i].character);
  }
}

char* WritePlainLine(std::string_view characters, char* out) {
  const GlyphTable& table = Glyphs();
  std::size_t end = characters.size();
  // Trailing spaces eight at a time (most of a short line's row), then
  // one by one for the other blank glyphs.
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020;
  while (end >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, characters.data() + end - 8, sizeof word);
    if (word != kEightSpaces) break;
    end -= 8;
  }
  while (end > 0 &&
         table.blank[static_cast<unsigned char>(characters[end - 1])]) {
    --end;
  }
  out = WriteGlyphs(characters.substr(0, end), out);
  *out++ = '\n';
  return out;
}

char* WriteGlyphs(std::string_view bytes, char* out) {
  const GlyphTable& table = Glyphs();
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t one_by_one = bytes.size();
    if constexpr (std::endian::native == std::endian::little) {
      if (i + 8 <= bytes.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (OutsideAscii(word) == 0) {
          std::memcpy(out, &word, sizeof word);
          out += 8;
          i += 8;
          continue;
        }
        one_by_one = i + 8;
      }
    }
    for (; i < one_by_one; ++i) {
      // Printable ASCII as it stands: the table only for the rest.
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte - 0x20u < 0x5Fu) {
        *out++ = static_cast<char>(byte);
        continue;
      }
      const std::uint32_t glyph = table.packed[byte];
      std::memcpy(out, &glyph, sizeof glyph);
      out += GlyphSize(glyph);
    }
  }
  return out;
}

void AppendGlyphs(std::string_view bytes, std::string& out) {
  // Printable ASCII first, its own UTF-8, as it stands: most texts are
  // all of it, and a few bytes appended cost less than making room.
  std::size_t ascii = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (ascii + 8 <= bytes.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + ascii, sizeof word);
      if (OutsideAscii(word) != 0) break;
      ascii += 8;
    }
  }
  while (ascii < bytes.size() &&
         static_cast<unsigned char>(bytes[ascii]) - 0x20u < 0x5Fu) {
    ++ascii;
  }
  out.append(bytes.data(), ascii);
  bytes.remove_prefix(ascii);
  if (bytes.empty()) return;
  const std::size_t start = out.size();
  out.resize(start + GlyphsRoom(bytes.size()));
  char* const end = WriteGlyphs(bytes, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string PlainScreenText(const ScreenModel& screen) {
  std::string text;
  std::size_t last_non_blank_end = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t start = text.size();
    AppendPlainRow(screen.Row(row), text, screen.Columns());
    if (text.size() > start + 1) last_non_blank_end = text.size();
  }
  text.resize(last_non_blank_end);
  return text;
}

int LineEndsBelowScreen(const ScreenModel& screen) {
  int last_drawn_row = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (const Cell& cell : screen.Row(row)) {
      if (Cp437Glyph(cell.character) != U' ' || cell.colours.background != 0) {
        last_drawn_row = row;
        break;
      }
    }
  }
  const int cursor_row = screen.CursorRow();
  if (cursor_row > last_drawn_row) {
    return screen.CursorColumn() == 1 ? 0 : 1;
  }
  return last_drawn_row - cursor_row + 1;
}

}  // namespace quillpod
