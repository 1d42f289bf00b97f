// Messages for stderr, in the form Linux tools use: "quillpod: " and the
// message.  They are held while a run shows its screen and written when the
// program ends, so that on a terminal they stand below the finished screen
// instead of inside it.
#pragma once

#include <string>
#include <string_view>

namespace quillpod {

// Holds one message: code page 437 text, as the program's names are.  Every
// byte reaches stderr as its glyph, so a name never acts on a terminal.
void Diagnose(std::string_view message);

// Writes the held messages to stderr ("quillpod: message" and a line end
// each) and forgets them.  Best effort: a closed stderr changes nothing.
void WriteDiagnostics();

// The held messages as WriteDiagnostics would write them, for tests.
std::string HeldDiagnostics();

}  // namespace quillpod
