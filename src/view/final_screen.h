// The screen as it stands at the end of a file (--final), handed on as the
// events that draw it afresh: each row's cells in their colours, rows
// apart by line ends.  Animations and art drawn in several passes read as
// the one picture a caller's screen is left with.
#pragma once

#include "display/display_lexer.h"
#include "display/screen_model.h"

namespace quillpod {

// Rows 1 to rows of screen as events for sink: trailing blanks in light
// grey on black left off, a row as wide as the screen without a line end
// (it wraps by itself), no line end after the last row.  Bytes below 0x20
// come as control bytes, so that a sink never takes them for text.
void DrawScreenRows(const ScreenModel& screen, int rows,
                    DisplayEventSink& sink);

}  // namespace quillpod
