// The break: Ctrl+C and the signals that ask a run to end.  A handler only
// notes the request; the program sees it at its next safe point.
#pragma once

namespace quillpod {

// What a read or write that a break signal interrupts does.  Waits end at
// once either way.
enum class InterruptedCalls {
  kResume,  // it goes on (file I/O: a break never cuts an item short)
  kReturn,  // it returns at once with EINTR (a wait for input)
};

// SIGINT, SIGTERM and SIGHUP set the pending break, which BreakRequested
// reports; SIGPIPE is ignored, so a reader that went away is a write error,
// not the end of the process, and SIGXFSZ, so a file past the size limit is
// a full disk.
void InstallBreakHandlers(InterruptedCalls interrupted_calls);
bool BreakRequested();

}  // namespace quillpod
