// What every fuzz target shares: a property check that stops the fuzzer
// where it fails, and a scratch directory of its own as the current
// directory, as a run of the program has the board directory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillpod::fuzz {

// Not assert: it must stay in every build type, and libFuzzer keeps the
// input that reached it.
#define QUILLPOD_FUZZ_CHECK(condition)                                         \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                                \
      __builtin_trap();                                                        \
    }                                                                          \
  } while (0)

// Creates a fresh directory under $TMPDIR (or /tmp), makes it the current
// directory and removes it with everything in it when the process exits.
// Returns its path.
const std::string& EnterScratchDirectory();

// Replaces the file `name` in the current directory with `bytes`.
void WriteScratchFile(const char* name, std::string_view bytes);

}  // namespace quillpod::fuzz
