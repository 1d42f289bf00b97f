// The terminal painter: the bytes that bring a colour terminal from what it
// shows to a new model screen.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "display/screen_model.h"

namespace quillpod {

// Keeps track of what the terminal shows and produces the bytes that bring
// it to a new screen: only the cells that differ, each run of them placed
// with an explicit cursor move, every colour set explicitly (a light
// terminal theme must still show black and light grey).  The screen is
// drawn at the terminal's top-left; bytes become their code page 437
// glyphs in UTF-8, control bytes their pictures, so no byte of a text ever
// acts on the terminal.
class TerminalPainter {
 public:
  explicit TerminalPainter(bool colour,
                           BlinkShown blink = BlinkShown::kBlinking)
      : colour_(colour), blink_(blink) {}

  // Appends to out what brings the terminal to `screen` (nothing when it
  // already shows it).
  void Update(const ScreenModel& screen, std::string& out);
  // Update, then attributes reset and the cursor shown, for the end.
  void Close(const ScreenModel& screen, std::string& out);
  // The terminal's size (80 x 25 until told otherwise).  Cells beyond it
  // are not drawn, since the terminal would wrap and scroll them into
  // the rows it has, and the cursor is placed within it.  A new size draws
  // everything afresh: a resized terminal may have moved or dropped what
  // it showed.
  void SetTerminalSize(int rows, int columns);

 private:
  void MoveTo(int row, int column, std::string& out);
  void Use(Attribute colours, std::string& out);

  bool colour_;
  BlinkShown blink_;
  bool drawn_ = false;  // before the first update nothing is known
  std::array<Cell, kScreenRows * kMaxScreenColumns> shown_{};
  std::optional<Attribute> sgr_;  // the terminal's colours, when known
  // The terminal's cursor; 0 when uncertain, as after writing column 80.
  int row_ = 0;
  int column_ = 0;
  int terminal_rows_ = kScreenRows;
  int terminal_columns_ = kScreenColumns;
};

}  // namespace quillpod
