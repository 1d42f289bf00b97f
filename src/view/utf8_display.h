// A display file written in UTF-8 (modern ANSI art, terminal output), read
// as code page 437 through the same conversion and fallback table as
// quillpod's CHARSET=UTF-8: box drawing and shades as their code page 437
// bytes, "“" as a plain quote, what has no form as "?" and reported.
// Bytes below 128 (line ends, ESC sequences, "@" codes, ^Z) pass as they
// are.  Block by block, in bounded memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/display_lexer.h"
#include "text/utf8_text.h"

namespace quillpod {

class Utf8Display {
 public:
  explicit Utf8Display(ConversionReport& report);

  // Converts block and feeds it to lexer.  Returns how many bytes of block
  // belong to the display: all of them, or up to and including its ^Z.  A
  // character cut by the block's end waits for the next block.
  std::size_t Feed(std::string_view block, DisplayLexer& lexer,
                   DisplayEventSink& sink);
  // The file has ended: a character still cut is converted ("?").
  void Finish(DisplayLexer& lexer, DisplayEventSink& sink);

 private:
  void FeedPiece(std::string_view piece, DisplayLexer& lexer,
                 DisplayEventSink& sink);

  Utf8Lines lines_;
  std::string joined_;   // the bytes kept from the last block, then this one
  std::string pending_;  // the last character of a block, when not ASCII
  // Where the next character stands, for the report.
  std::int64_t line_ = 1;
  std::int64_t column_ = 1;
};

// Whether the bytes read as UTF-8 by content: valid UTF-8 (a character cut
// by their end aside) with at least one character outside ASCII.
bool LooksLikeUtf8(std::string_view start);

}  // namespace quillpod
