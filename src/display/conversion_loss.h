// Something of a display that the form it is written in cannot hold, met
// by a writer (dialect_writer.h, view/ansi_export.h): where it is in the
// display read, what it is, and the form it was written in instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "display/display_lexer.h"

namespace quillpod {

struct ConversionLoss {
  std::int64_t line = 1;
  std::int64_t column = 1;
  std::string what;        // "colours 9C", "cursor move ..." (code page 437)
  std::string written_as;  // "colours 0C", "nothing" ...
};

// Gets each loss as it is met; may be empty.
using LossSink = std::function<void(const ConversionLoss&)>;

// The words for what is lost, the same in every writer.
inline constexpr std::string_view kPauseLost = "pause";
inline constexpr std::string_view kMoreOnLost = "\"more\" pauses";
inline constexpr std::string_view kWrittenAsNothing = "nothing";

// "character 8", written as "\"?\"": a byte the form cannot hold as the
// viewer shows it.
inline ConversionLoss CharacterLoss(std::int64_t line, std::int64_t column,
                                    unsigned char byte, char written) {
  return ConversionLoss{line, column, "character " + std::to_string(byte),
                        std::string{'"', written, '"'}};
}

inline void LoseCharacter(const LossSink& loss, const DisplayEvent& event,
                          std::int64_t column, unsigned char byte,
                          char written) {
  if (loss) loss(CharacterLoss(event.line, column, byte, written));
}

}  // namespace quillpod
