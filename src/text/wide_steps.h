// The sixty-four-byte steps of the hottest loops, where the processor has
// the vector instructions for them (x86-64's AVX-512 with its byte
// compress, VBMI2, and byte permutes, VBMI): a step tests all of its bytes at
// once where the narrower steps every other machine takes test a word or a
// character at a time.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLPOD_WIDE_STEPS 1
// The functions that use the instructions are built for them alone; the
// rest of the program stays at the machine's baseline.
#define QUILLPOD_WIDE \
  __attribute__((     \
      target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#endif

namespace quillpod {

// How a loop that has wide steps steps: sixty-four bytes where the machine
// can, or always the narrower way (every other machine's, for its tests).
enum class ByteSteps { kWidest, kEightBytes };

// Whether this machine has the wide steps' instructions (and its system
// saves their registers); false on every other kind of machine.
bool MachineHasWideSteps();

}  // namespace quillpod
