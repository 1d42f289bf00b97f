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

// Holds a line that follows a message, as it stands, without the program's
// name ("Try 'quillpod --help'."); shown as Diagnose shows its message.
void DiagnoseHint(std::string_view hint);

// True when stderr is the very terminal stdout is: the held lines then land
// on the terminal the screen was drawn on.
bool StderrSharesStdoutTerminal();

// Writes `lead` and then the held lines to stderr, and forgets them;
// nothing at all when none is held.  `lead` (line ends) takes the cursor
// below a screen stderr shares.  Best effort: a closed stderr changes
// nothing.
void WriteDiagnostics(std::string_view lead = {});

// The held lines as WriteDiagnostics would write them, for tests.
std::string HeldDiagnostics();

}  // namespace quillpod
