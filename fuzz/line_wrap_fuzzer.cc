// Any line and any width from 20 to 80 (the first byte picks it).  Every
// newsletter line the wrap gives is at most the width wide; taken in order,
// with each continuation's colour code and indent taken off, the lines are
// the text line with nothing left out but blanks at the breaks; no break
// falls inside a display code, and none comes earlier than it must; no
// break falls inside a word that fits the width; a line within the width
// is one line as it stands, and without wrapping every line is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "newsletter/line_wrap.h"

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') ||
         (c >= 'a' && c <= 'f');
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The board's codes, written out afresh rather than taken from the wrap.
std::size_t CodeAt(std::string_view text) {
  if (text.size() >= 4 && text.starts_with("@X") && IsHex(text[2]) &&
      IsHex(text[3])) {
    return 4;
  }
  for (std::string_view named : {"@CLS@", "@PAUSE@", "@MOREON@"}) {
    if (text.starts_with(named)) return named.size();
  }
  return 0;
}

int VisibleWidth(std::string_view text) {
  int column = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t code = CodeAt(text.substr(at))) {
      at += code;
      continue;
    }
    column = text[at] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    ++at;
  }
  return column;
}

std::vector<std::string> Pieces(quillpod::LineWrap& wrap,
                                std::string_view line) {
  std::vector<std::string> pieces;
  wrap.Start(line);
  while (const std::optional<std::string_view> piece = wrap.Next()) {
    pieces.emplace_back(*piece);
    QUILLPOD_FUZZ_CHECK(pieces.size() <= line.size() + 1);
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0 || size > 32751) return 0;
  const int width = 20 + data[0] % 61;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1,
                              size - 1);

  quillpod::LineWrap unwrapped(quillpod::Wrapping::kNone, 0);
  QUILLPOD_FUZZ_CHECK(Pieces(unwrapped, line) ==
                      std::vector<std::string>{std::string(line)});

  quillpod::LineWrap wrap(quillpod::Wrapping::kToWidth, width);
  const std::vector<std::string> pieces = Pieces(wrap, line);
  QUILLPOD_FUZZ_CHECK(!pieces.empty());
  if (VisibleWidth(line) <= width) {
    QUILLPOD_FUZZ_CHECK(pieces.size() == 1 && pieces[0] == line);
  }

  // Where display codes lie in the line: no break may fall inside one.
  std::vector<bool> inside_code(line.size() + 1, false);
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t code = CodeAt(line.substr(at));
    for (std::size_t i = 1; i < code; ++i) inside_code[at + i] = true;
    at += code > 0 ? code : 1;
  }

  const std::size_t text_start =
      std::min(line.find_first_not_of(" \t"), line.size());
  const std::string indent(line.substr(0, text_start));
  std::string_view colour;  // the last "@X" code of the line written so far
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    QUILLPOD_FUZZ_CHECK(VisibleWidth(piece) <= width);
    const bool as_written = i == 0 && line.starts_with(piece);
    if (!as_written) {
      // A continuation (or a first line whose leading blanks went): the
      // colour in force, then the indent, then the rest of the line.
      if (!colour.empty()) {
        QUILLPOD_FUZZ_CHECK(piece.starts_with(colour));
        piece.remove_prefix(colour.size());
      }
      const std::size_t own =
          std::min(piece.find_first_not_of(" \t"), piece.size());
      const std::string_view blanks = piece.substr(0, own);
      QUILLPOD_FUZZ_CHECK(blanks.empty() || blanks == indent ||
                          blanks == indent + "  ");
      piece.remove_prefix(own);
      while (cursor < line.size() && IsBlank(line[cursor])) ++cursor;
      QUILLPOD_FUZZ_CHECK(!piece.empty());
    }
    QUILLPOD_FUZZ_CHECK(line.substr(cursor, piece.size()) == piece);
    for (std::size_t at = cursor; at < cursor + piece.size();) {
      const std::size_t code = CodeAt(line.substr(at));
      if (code > 0 && line[at + 1] == 'X') colour = line.substr(at, 4);
      at += code > 0 ? code : 1;
    }
    cursor += piece.size();
    QUILLPOD_FUZZ_CHECK(!inside_code[cursor]);
    if (i + 1 < pieces.size() && cursor > 0 && cursor < line.size() &&
        !IsBlank(line[cursor - 1]) && !IsBlank(line[cursor])) {
      // A break inside a word: only one wider than the width is cut.
      std::size_t start = cursor, end = cursor;
      while (start > 0 && !IsBlank(line[start - 1])) --start;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      QUILLPOD_FUZZ_CHECK(VisibleWidth(line.substr(start, end - start)) >
                          width);
    }
    if (i + 1 < pieces.size()) {
      // No break too early: the blanks and the word that follow would not
      // have fitted on this line.
      std::size_t next = cursor;
      while (next < line.size() && IsBlank(line[next])) ++next;
      while (next < line.size() && !IsBlank(line[next])) {
        const std::size_t code = CodeAt(line.substr(next));
        next += code > 0 ? code : 1;
      }
      QUILLPOD_FUZZ_CHECK(
          VisibleWidth(pieces[i] + std::string(line.substr(
                                       cursor, next - cursor))) > width);
    }
  }
  // Only blanks may be left: those at the end of the line, past the width.
  for (; cursor < line.size(); ++cursor) {
    QUILLPOD_FUZZ_CHECK(IsBlank(line[cursor]));
  }
  return 0;
}
