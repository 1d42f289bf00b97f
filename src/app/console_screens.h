// The screens of a normal run: the title frame with the line counter's
// label, the counter itself, the output line and the closing box.  Each
// call that can fail has a failure address of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace quillpod {

// The light-cyan frame on rows 1-3 with the title in yellow from row 2,
// column 13, and "Reading Text Line No:" at row 5, column 27, in yellow.
void TitleScreen(Console& console);

// The count of lines copied, right-aligned in columns 49-52 of row 5, in
// the colours the title screen left.
void ProgressCounter(Console& console, std::int64_t line_count);

// "Writing " and the output path in yellow, from row 6, column
// writing_column (1-80; outside is error 5).
void OutputLine(Console& console, std::string_view output_path,
                int writing_column);

// The frame on rows 9-11 with the rights line from row 10, column 11; the
// cursor left at row 13, column 1, in light grey on black.
void ClosingBox(Console& console);

}  // namespace quillpod
