// The renderer's take of texts and pelgar colour codes, sixty-four bytes a
// step, where the machine has the vector instructions for it (x86-64's
// AVX-512 with its byte compress): where the colours are unseen (plain
// text), a step finds every code and control byte among its 64 bytes at
// once and draws all of its texts' characters with one compress, where
// the eight-byte steps take a word and a code at a time and mispredict on
// the words' lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/screen_model.h"

namespace quillpod {

// Where TakeTextsWide stopped.
struct WideTaken {
  std::size_t at = 0;     // the next byte
  std::size_t cells = 0;  // the cells drawn, those before the take's too
  // True where at stands at what ends the take: a control byte, or a start
  // byte that starts no colour code.  False where the eight-byte steps go
  // on: near the end of bytes, or at a step whose texts would reach room.
  bool ended = false;
};

// The texts of bytes from at on, drawn at cells[drawn] on in the colours
// whose cell word is colours, and the pelgar colour codes among them
// passed over (their colours unseen); start is the byte that may start a
// code.  Steps of 64 bytes while a step, and a code that begins in it, lie
// in bytes, and while the cells drawn stay below room.  Exactly the cells
// drawn are written.  Only where MachineHasWideSteps
// (text/wide_steps.h).
WideTaken TakeTextsWide(std::string_view bytes, std::size_t at,
                        unsigned char start, std::uint32_t colours, Cell* cells,
                        std::size_t drawn, std::size_t room);

}  // namespace quillpod
