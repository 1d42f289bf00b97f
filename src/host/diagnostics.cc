#include "host/diagnostics.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/full_write.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

std::string& Held() {
  static std::string held;
  return held;
}

}  // namespace

void Diagnose(std::string_view message) {
  std::string& held = Held();
  held += "quillpod: ";
  held += Cp437ToScreenUtf8(message);
  held += '\n';
}

void DiagnoseHint(std::string_view hint) {
  std::string& held = Held();
  held += Cp437ToScreenUtf8(hint);
  held += '\n';
}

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
