/*
 * Gathers messages in one process-wide string, each already converted to UTF-8 with its prefix and
 * line end, until they are written to stderr together and cleared.
 */
#include "io/diagnostics.h"

#include <unistd.h>

#include "io/cp437.h"
#include "io/full_write.h"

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

void WriteDiagnostics() {
  WriteAll(STDERR_FILENO, Held());
  Held().clear();
}

std::string HeldDiagnostics() { return Held(); }

}  // namespace quillpod
