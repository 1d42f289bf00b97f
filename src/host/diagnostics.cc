#include "host/diagnostics.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/full_write.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

// A run tells a few lines; what holds them is bounded all the same, so that
// a caller that never writes them (a fuzzer, a long-lived test) does not
// grow without end.
constexpr std::size_t kMaxHeld = 64 * 1024;
constexpr std::string_view kLeftOut = "quillpod: further messages left out\n";

std::string& Held() {
  static std::string held;
  return held;
}

void Hold(std::string_view prefix, std::string_view text) {
  std::string& held = Held();
  if (held.ends_with(kLeftOut)) return;
  const std::string line = std::string(prefix) + Cp437ToScreenUtf8(text) + '\n';
  if (held.size() + line.size() > kMaxHeld) {
    held += kLeftOut;
    return;
  }
  held += line;
}

}  // namespace

void Diagnose(std::string_view message) { Hold("quillpod: ", message); }

void DiagnoseHint(std::string_view hint) { Hold("", hint); }

bool StderrSharesStdoutTerminal() {
  if (isatty(STDOUT_FILENO) != 1 || isatty(STDERR_FILENO) != 1) return false;
  struct stat out {};
  struct stat err {};
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) {
    return false;
  }
  return out.st_rdev == err.st_rdev;
}

void WriteDiagnostics(std::string_view lead) {
  if (Held().empty()) return;
  std::string text(lead);
  text += Held();
  WriteAll(STDERR_FILENO, text);
  Held().clear();
}

std::string HeldDiagnostics() { return Held(); }

}  // namespace quillpod
