// The grammar of each board's display codes, read and written: one file
// per dialect (dialect_pelgar.cc, dialect_pipe.cc, ...), each holding how
// its codes are recognised and which codes it writes for a colour.  The
// lexer asks a dialect's recognizer about an unfinished code; the writer
// (dialect_writer.h) asks for the codes of a colour, a clear or a pause.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/code_dialect.h"
#include "display/display_codes.h"
#include "display/display_lexer.h"
#include "display/screen_model.h"

namespace quillpod {

enum class CodeVerdict {
  kMore,  // the bytes so far may still become a code
  kCode,  // the bytes are one whole code
  kText,  // no code starts at the first byte
};

struct DialectCode {
  CodeVerdict verdict = CodeVerdict::kText;
  // kCode: the event's kind; kText for a code that stands for a byte.
  DisplayEventKind kind = DisplayEventKind::kText;
  Attribute colours;         // kColour
  ColourPart part;           // kColourPart
  std::string_view literal;  // kind kText: the byte it stands for
};

// pending: the byte that starts a code and the bytes after it.  Pelgar's
// codes are read by the lexer itself; ansi and text have none.
DialectCode ReadDialectCode(CodeDialect dialect, std::string_view pending);
DialectCode ReadWildcatCode(std::string_view pending);
DialectCode ReadTelegardCode(std::string_view pending);
DialectCode ReadPipeCode(std::string_view pending);
DialectCode ReadCtrlACode(std::string_view pending);
DialectCode ReadWwivCode(std::string_view pending);

// The colours dialect writes for wanted: wanted itself, or the nearest it
// can hold (WWIV's ten heart colours; none at all in text).
Attribute NearestColours(CodeDialect dialect, Attribute wanted);
// Appends the codes that take a reader from `from` (nullopt: not known)
// to `to`, which NearestColours gave.
void AppendColourCodes(CodeDialect dialect,
                       const std::optional<Attribute>& from, Attribute to,
                       std::string& out);
void AppendPelgarColours(const std::optional<Attribute>& from, Attribute to,
                         std::string& out);
void AppendWildcatColours(const std::optional<Attribute>& from, Attribute to,
                          std::string& out);
void AppendTelegardColours(const std::optional<Attribute>& from, Attribute to,
                           std::string& out);
void AppendPipeColours(const std::optional<Attribute>& from, Attribute to,
                       std::string& out);
void AppendCtrlAColours(const std::optional<Attribute>& from, Attribute to,
                        std::string& out);
void AppendWwivColours(const std::optional<Attribute>& from, Attribute to,
                       std::string& out);
Attribute NearestWwivColours(Attribute wanted);

// The dialect's code for each; empty when it has none.
std::string_view ClearScreenCode(CodeDialect dialect);
std::string_view PauseCode(CodeDialect dialect);
std::string_view MoreOnCode(CodeDialect dialect);
// How the byte that starts the dialect's codes is written as text when a
// code of its own stands for it (Ctrl-A "A"); empty when it is written as
// itself, kept apart from what follows where needed.
std::string_view LiteralStartCode(CodeDialect dialect);

// The colours of the DOS attribute byte's two hexadecimal digits, as
// pelgar, wildcat and telegard codes give them (a background digit 8-F is
// blink), and the two digits of colours.
Attribute AttributeOfDigits(unsigned char background, unsigned char foreground);
void AppendAttributeDigits(Attribute colours, std::string& out);

}  // namespace quillpod
