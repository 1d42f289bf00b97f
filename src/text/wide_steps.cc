/*
 * Tells callers whether the sixty-four-byte steps may run: x86-64 builds ask the processor, others
 * say no.
 */
#include "text/wide_steps.h"

namespace quillpod {

#ifdef QUILLPOD_WIDE_STEPS

bool MachineHasWideSteps() {
  // The processor's features are read once.
  static const bool wide = [] {
    __builtin_cpu_init();
    // The same seven features QUILLPOD_WIDE compiles for: with one missing, a step could hit an
    // illegal instruction.
    return __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
  }();
  return wide;
}

#else

bool MachineHasWideSteps() { return false; }

#endif

}  // namespace quillpod
