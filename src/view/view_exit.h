// How quillpod-view ends, as the shell and the checker's callers read it.
#pragma once

namespace quillpod {

inline constexpr int kViewFinished = 0;  // shown, exported, or no finding
inline constexpr int kViewFailed = 1;    // unreadable or unwritable
inline constexpr int kViewUsage = 2;     // a wrong command line: nothing done
inline constexpr int kViewBroken = 130;  // Ctrl+C, SIGTERM or SIGHUP

// --check: its callers tell findings from a check that could not be made.
inline constexpr int kCheckFound = 1;
inline constexpr int kCheckTrouble = 2;  // a wrong command or unreadable file

}  // namespace quillpod
