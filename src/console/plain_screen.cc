#include "console/plain_screen.h"

#include <algorithm>
#include <array>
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
      Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
      glyph.size = static_cast<unsigned char>(utf8.size());
      std::copy(utf8.begin(), utf8.end(), glyph.bytes.begin());
      blank[static_cast<std::size_t>(byte)] =
          Cp437Glyph(static_cast<unsigned char>(byte)) == U' ';
    }
  }
  struct Glyph {
    std::array<char, 4> bytes{};
    unsigned char size = 0;
  };
  std::array<Glyph, 256> glyphs;
  std::array<bool, 256> blank{};
  // Two cells side by side as one word: the bits of their characters, and
  // those bits when both are spaces.
  std::uint64_t two_characters = PairWord(Cell{0xFF, Attribute{0, false, 0}});
  std::uint64_t two_spaces = PairWord(Cell{' ', Attribute{0, false, 0}});

  static std::uint64_t PairWord(Cell cell) {
    const std::array<Cell, 2> pair = {cell, cell};
    std::uint64_t word = 0;
    static_assert(sizeof pair == sizeof word);
    std::memcpy(&word, pair.data(), sizeof word);
    return word;
  }
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

}  // namespace

void AppendPlainRow(const ScreenRow& row, std::string& out, int columns) {
  const GlyphTable& table = Glyphs();
  auto end = static_cast<std::size_t>(columns);
  // Trailing blanks: two spaces at a time (most of a short line's row),
  // then cell by cell for the other blank glyphs.
  while (end >= 2) {
    std::uint64_t pair = 0;
    std::memcpy(&pair, &row[end - 2], sizeof pair);
    if ((pair & table.two_characters) != table.two_spaces) break;
    end -= 2;
  }
  while (end > 0 && table.blank[row[end - 1].character]) --end;
  // At most 3 bytes a glyph: room for the whole row at once.
  const std::size_t start = out.size();
  out.resize(start + end * 3 + 1);
  char* at = out.data() + start;
  for (std::size_t i = 0; i < end; ++i) {
    const GlyphTable::Glyph& glyph = table.glyphs[row[i].character];
    // All four bytes, whatever the glyph's size: one fixed store instead
    // of a copy of varying length.  The spare ones are overwritten by the
    // next glyph or the line end, and stay within the room made above.
    std::memcpy(at, glyph.bytes.data(), glyph.bytes.size());
    at += glyph.size;
  }
  *at++ = '\n';
  out.resize(static_cast<std::size_t>(at - out.data()));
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
