// A model screen as plain UTF-8 text, for a stdout that is no terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "display/screen_model.h"

namespace quillpod {

// The first columns cells of a row as UTF-8 glyphs, trailing blanks
// trimmed, ended by "\n".
void AppendPlainRow(const ScreenRow& row, std::string& out,
                    int columns = kScreenColumns);

// The characters of the row's first count cells, one code page 437 byte
// each, at characters, which has room for count + 15: many at a time, the
// last of them maybe past count (what stands there after count is of no
// meaning).
void CellCharacters(const ScreenRow& row, std::size_t count, char* characters);

// A row given by its characters alone (CellCharacters: AppendPlainRow is
// the two): its glyphs up to the last that is not blank, then "\n", at
// out, which has GlyphsRoom(characters.size()) + 1 bytes of room; where
// the text ends.
char* WritePlainLine(std::string_view characters, char* out);

// Code page 437 bytes as their UTF-8 glyphs, appended to out: runs of
// printable ASCII eight bytes a store, the rest from a packed table.
void AppendGlyphs(std::string_view bytes, std::string& out);

// The room WriteGlyphs needs for size bytes: at most 3 bytes a glyph, and
// one spare for the last glyph's store.
constexpr std::size_t GlyphsRoom(std::size_t size) { return size * 3 + 1; }

// As AppendGlyphs, into memory with GlyphsRoom(bytes.size()) bytes of room
// at out: where the glyphs end (a byte after it may be overwritten).
char* WriteGlyphs(std::string_view bytes, char* out);

// The finished screen as plain UTF-8 text: rows 1 up to the last non-blank
// one, trailing blanks trimmed, each row ended by "\n".
std::string PlainScreenText(const ScreenModel& screen);

// How many line ends take the cursor, from where the model leaves it, to
// column 1 of a row below everything drawn (a character other than a
// blank, or a background other than black), so that what is written next
// on the same terminal stands below the screen.  0 when it is there already.
int LineEndsBelowScreen(const ScreenModel& screen);

}  // namespace quillpod
