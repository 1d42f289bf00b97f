#include "console/terminal_painter.h"

#include <algorithm>

#include "display/colour_table.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

void AppendCursorMove(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

void TerminalPainter::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  AppendCursorMove(row, column, out);
  row_ = row;
  column_ = column;
}

void TerminalPainter::Use(Attribute colours, std::string& out) {
  if (!colour_ || colours == sgr_) return;
  // A full set each time: starting from 0 clears anything the terminal
  // might still hold (bold, reverse) besides the colours.
  out += "\x1b[0;";
  const bool bright_background =
      colours.blink && blink_ == BlinkShown::kBrightBackground;
  if (colours.blink && !bright_background) out += "5;";
  out += colours.foreground >= 8 ? '9' : '3';
  out += AnsiColourDigit(colours.foreground);
  out += bright_background ? ";10" : ";4";
  out += AnsiColourDigit(colours.background);
  out += 'm';
  sgr_ = colours;
}

void TerminalPainter::Update(const ScreenModel& screen, std::string& out) {
  const bool first = !drawn_;
  if (first) {
    // What was on the terminal is unknown: every cell is drawn below, and
    // the rest of a larger terminal is cleared so that no old text stands
    // beside the screen.
    out += "\x1b[0m\x1b[H\x1b[J";
    row_ = 1;
    column_ = 1;
    drawn_ = true;
    sgr_.reset();
  }
  const int rows = std::min(kScreenRows, terminal_rows_);
  const int columns = std::min(screen.Columns(), terminal_columns_);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& shown = shown_[(row - 1) * kMaxScreenColumns + (column - 1)];
      if (!first && cell == shown) continue;
      MoveTo(row, column, out);
      Use(cell.colours, out);
      AppendUtf8(Cp437Glyph(cell.character), out);
      shown = cell;
      if (column == columns) {
        // Terminals differ on where the cursor stands after the last
        // column; the next move must be explicit.
        row_ = 0;
        column_ = 0;
      } else {
        ++column_;
      }
    }
  }
  MoveTo(std::min(screen.CursorRow(), rows),
         std::min(screen.CursorColumn(), columns), out);
}

void TerminalPainter::SetTerminalSize(int rows, int columns) {
  if (rows < 1 || columns < 1) return;
  if (rows == terminal_rows_ && columns == terminal_columns_) return;
  terminal_rows_ = rows;
  terminal_columns_ = columns;
  drawn_ = false;
}

void TerminalPainter::Close(const ScreenModel& screen, std::string& out) {
  Update(screen, out);
  out += "\x1b[0m\x1b[?25h";
}

}  // namespace quillpod
