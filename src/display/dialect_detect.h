// The dialect a display file is written in, told from its content: the
// code dialect whose codes it holds (the one with the most codes when it
// holds codes of two), ansi when it holds escape sequences alone, pelgar
// when it holds neither.
#pragma once

#include <string_view>

#include "display/code_dialect.h"
#include "display/display_lexer.h"

namespace quillpod {

// The codes and the ANSI sequences a dialect's lexer finds.  It takes the
// bytes whose events it would not count itself (TakeGroundText), pelgar's
// whole colour codes too, counted.
class CodeCounter : public DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override;
  std::size_t TakeGroundText(const GroundText& ground) override;
  bool TakesGroundText() const override { return true; }

  long codes = 0;
  long sequences = 0;
};

// How much of the start of a file the choice is made from.
inline constexpr std::size_t kDetectionBytes = 64 * 1024;

CodeDialect DetectDialect(std::string_view head);

}  // namespace quillpod
