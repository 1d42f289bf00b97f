// The end of the program.  Only the top of the run ends the process: every
// layer below that wants the program to end raises ProgramEnd, and the top
// returns its exit code from main.
#pragma once

namespace quillpod {

// The exit codes: 0 only for a finished newsletter.
inline constexpr int kExitFinished = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;     // an unknown option: nothing was done
inline constexpr int kExitBroken = 130;  // Ctrl+C or SIGTERM, as shells count

struct ProgramEnd {
  int exit_code;
};

[[noreturn]] inline void EndProgram(int exit_code) {
  throw ProgramEnd{exit_code};
}

}  // namespace quillpod
