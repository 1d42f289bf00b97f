/*
 * Turns the cells of a finished screen back into display events for a sink. DrawScreenRows takes
 * the rows from the top, DrawnColumns finds where the drawn part of each ends, and DrawRow sends
 * that part as runs of text broken by colour and control events.
 */
#include "view/final_screen.h"

#include <string>

namespace quillpod {
namespace {

// The cells after the last one that differs from a fresh screen's blank.
int DrawnColumns(const ScreenRow& row, int columns) {
  // A blank in other colours differs from Cell{} and stays; a wholly blank row gives 0.
  while (columns > 0 && row[static_cast<std::size_t>(columns - 1)] == Cell{}) {
    --columns;
  }
  return columns;
}

void DrawRow(const ScreenRow& row, int end, DisplayEventSink& sink) {
  std::string text;
  // Gathered text must go out before a colour or control event, or the sink would get them out of
  // order.
  const auto flush = [&] {
    if (text.empty()) return;
    DisplayEvent event;
    event.text = text;
    sink.OnEvent(event);
    text.clear();
  };
  for (int i = 0; i < end; ++i) {
    const Cell& cell = row[static_cast<std::size_t>(i)];
    // Colours are sent at the start of each drawn row, so no state carries over from the row
    // before.
    if (i == 0 ||
        cell.colours != row[static_cast<std::size_t>(i - 1)].colours) {
      flush();
      DisplayEvent colour;
      colour.kind = DisplayEventKind::kColour;
      colour.colours = cell.colours;
      sink.OnEvent(colour);
    }
    if (cell.character < 0x20) {
      flush();
      DisplayEvent control;
      control.kind = DisplayEventKind::kControl;
      control.byte = cell.character;
      sink.OnEvent(control);
    } else {
      text += static_cast<char>(cell.character);
    }
  }
  flush();
}

}  // namespace

void DrawScreenRows(const ScreenModel& screen, int rows,
                    DisplayEventSink& sink) {
  for (int r = 1; r <= rows; ++r) {
    const ScreenRow& row = screen.Row(r);
    const int end = DrawnColumns(row, screen.Columns());
    DrawRow(row, end, sink);
    if (r < rows && end < screen.Columns()) {
      DisplayEvent line_end;
      line_end.kind = DisplayEventKind::kLineEnd;
      sink.OnEvent(line_end);
    }
  }
}

}  // namespace quillpod
