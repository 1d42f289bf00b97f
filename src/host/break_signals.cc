#include "host/break_signals.h"

#include <signal.h>

#include <csignal>

namespace quillpod {
namespace {

volatile std::sig_atomic_t break_requested = 0;

extern "C" void RequestBreak(int) { break_requested = 1; }

}  // namespace

void InstallBreakHandlers(InterruptedCalls interrupted_calls) {
  struct sigaction action {};
  action.sa_handler = RequestBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags =
      interrupted_calls == InterruptedCalls::kResume ? SA_RESTART : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The terminal closed (a tmux session killed): the run ends as on
  // SIGTERM, after a whole item, not in the middle of a line.
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Past the file-size limit a write then fails with EFBIG, which the
  // program reports, instead of the process dying mid-line unlogged.
  signal(SIGXFSZ, SIG_IGN);
}

bool BreakRequested() { return break_requested != 0; }

}  // namespace quillpod
