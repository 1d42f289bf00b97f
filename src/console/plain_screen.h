// A model screen as plain UTF-8 text, for a stdout that is no terminal.
#pragma once

#include <string>
#include <string_view>

#include "display/screen_model.h"

namespace quillpod {

// The first columns cells of a row as UTF-8 glyphs, trailing blanks
// trimmed, ended by "\n".
void AppendPlainRow(const ScreenRow& row, std::string& out,
                    int columns = kScreenColumns);

// Code page 437 bytes as their UTF-8 glyphs, appended to out: runs of
// printable ASCII eight bytes a store, the rest from a packed table.
void AppendGlyphs(std::string_view bytes, std::string& out);

// The finished screen as plain UTF-8 text: rows 1 up to the last non-blank
// one, trailing blanks trimmed, each row ended by "\n".
std::string PlainScreenText(const ScreenModel& screen);

// How many line ends take the cursor, from where the model leaves it, to
// column 1 of a row below everything drawn (a character other than a
// blank, or a background other than black), so that what is written next
// on the same terminal stands below the screen.  0 when it is there already.
int LineEndsBelowScreen(const ScreenModel& screen);

}  // namespace quillpod
