// The display-code dialects of the boards: which byte starts a code, and
// their short names on the command line.  Every dialect's codes become the
// same display events (display_lexer.h); each dialect's grammar is in its
// own file (dialect_*.cc, see dialect_codes.h).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quillpod {

enum class CodeDialect {
  kPelgar,    // "@Xbf", @CLS@, @PAUSE@, @MOREON@
  kWildcat,   // "@bf@", @CLS@, @PAUSE@
  kTelegard,  // "`bf"
  kPipe,      // "|nn", |CL, |PA
  kCtrlA,     // byte 1 + a character
  kWwiv,      // byte 3 + a digit
  kAnsi,      // escape sequences only, code page 437
  kUtf8,      // escape sequences only, UTF-8 (written only)
  kText,      // the characters alone
};

// Every dialect, in the order the help and the manual list them.
std::span<const CodeDialect> AllDialects();
std::string_view DialectName(CodeDialect dialect);
std::optional<CodeDialect> DialectNamed(std::string_view name);

// The byte that starts a code; 0 when the dialect has no codes of its own.
constexpr unsigned char CodeStartByte(CodeDialect dialect) {
  switch (dialect) {
    case CodeDialect::kPelgar:
    case CodeDialect::kWildcat:
      return '@';
    case CodeDialect::kTelegard:
      return '`';
    case CodeDialect::kPipe:
      return '|';
    case CodeDialect::kCtrlA:
      return 0x01;
    case CodeDialect::kWwiv:
      return 0x03;
    case CodeDialect::kAnsi:
    case CodeDialect::kUtf8:
    case CodeDialect::kText:
      return 0;
  }
  return 0;
}

}  // namespace quillpod
