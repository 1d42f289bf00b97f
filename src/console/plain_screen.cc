#include "console/plain_screen.h"

#include <array>

#include "io/cp437.h"

namespace quillpod {
namespace {

// Each byte's glyph as UTF-8, made once: rows are turned into text by the
// million when a long file scrolls by.
struct GlyphTable {
  GlyphTable() {
    for (int byte = 0; byte < 256; ++byte) {
      std::string utf8;
      AppendUtf8(Cp437Glyph(static_cast<unsigned char>(byte)), utf8);
      glyphs[static_cast<std::size_t>(byte)] = utf8;
      blank[static_cast<std::size_t>(byte)] =
          Cp437Glyph(static_cast<unsigned char>(byte)) == U' ';
    }
  }
  std::array<std::string, 256> glyphs;
  std::array<bool, 256> blank{};
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

}  // namespace

void AppendPlainRow(const ScreenRow& row, std::string& out) {
  const GlyphTable& table = Glyphs();
  std::size_t end = row.size();
  while (end > 0 && table.blank[row[end - 1].character]) --end;
  for (std::size_t i = 0; i < end; ++i) out += table.glyphs[row[i].character];
  out += '\n';
}

std::string PlainScreenText(const ScreenModel& screen) {
  std::string text;
  std::size_t last_non_blank_end = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t start = text.size();
    AppendPlainRow(screen.Row(row), text);
    if (text.size() > start + 1) last_non_blank_end = text.size();
  }
  text.resize(last_non_blank_end);
  return text;
}

}  // namespace quillpod
