// The ways a run ends in failure.  Each one reports on the console and ends
// the program (EndProgram, exit code 1); none retries or removes what was
// written.
#pragma once

#include <string_view>

#include "console/console.h"
#include "dos/existence.h"
#include "dos/text_channel.h"
#include "program/runtime_failure.h"

namespace quillpod {

// Each way also tells on stderr, in one line, what failed: the DOS name
// involved, the reason in words and, for a run-time failure, the number and
// address as logged.

// The input text is missing or empty: a blinking message on row 5, a
// 3-second wait, nothing logged.  stderr names the host path looked at and
// what the existence test found there.
[[noreturn]] void ReportMissingInputFile(Console& console,
                                         std::string_view input_file_name,
                                         const Existence& found);
// The same for QUILLPOD.CFG.
[[noreturn]] void ReportMissingConfigFile(Console& console,
                                          const Existence& found);

// A setting QUILLPOD.CFG does not define: the message on rows 8 and 9 and a
// record in the error log.  `meant` (the unknown key that was probably
// meant, or nothing) is added on stderr only.  A failure while logging is
// raised.
[[noreturn]] void ReportMissingKey(Console& console, TextChannels& channels,
                                   std::string_view key,
                                   std::string_view meant);

// A setting QUILLPOD.CFG gives a value the program cannot use: `message`
// (naming the key and the value) shown and logged as an undefined key is,
// `diagnostic` on stderr (with the line, the value quoted as for every
// key).  Nothing is written to the newsletter.
[[noreturn]] void ReportInvalidSetting(Console& console, TextChannels& channels,
                                       std::string_view message,
                                       std::string_view diagnostic);

// Every run-time failure ends here: channels closed (what was written
// stays), the message on rows 8 and 9, a record in the error log.  A
// failure while doing so is reported on one line instead and ends the
// program too.
[[noreturn]] void FatalErrorHandler(Console& console, TextChannels& channels,
                                    const RuntimeFailure& failure);

}  // namespace quillpod
