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

#if defined(__GNUC__) && __has_builtin(__builtin_convertvector)
#define QUILLPOD_CELL_VECTORS 1
// A row's characters picked out of its cells many at a time.
using EightHalves = std::uint16_t __attribute__((vector_size(16)));
using EightBytes = unsigned char __attribute__((vector_size(8)));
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

}  // namespace

void AppendPlainRow(const ScreenRow& row, std::string& out, int columns) {
  // The row's characters, then its line as WritePlainLine makes it: the
  // same text whether a row comes as cells or as characters.
  const auto count = static_cast<std::size_t>(std::max(columns, 0));
  std::array<char, kMaxScreenColumns + 15> characters;
  CellCharacters(row, count, characters.data());
  std::array<char, GlyphsRoom(kMaxScreenColumns) + 1> text;
  char* const end =
      WritePlainLine(std::string_view(characters.data(), count), text.data());
  out.append(text.data(), static_cast<std::size_t>(end - text.data()));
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
