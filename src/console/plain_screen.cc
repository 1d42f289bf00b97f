#include "console/plain_screen.h"

#include "io/cp437.h"

namespace quillpod {

void AppendPlainRow(const ScreenRow& row, std::string& out) {
  std::size_t end = row.size();
  while (end > 0 && Cp437Glyph(row[end - 1].character) == U' ') --end;
  for (std::size_t i = 0; i < end; ++i) {
    AppendUtf8(Cp437Glyph(row[i].character), out);
  }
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
