/*
 * Chooses what a failed operator new does by installing a new-handler, which either ends the
 * process or first spends a malloc'd reserve on one std::bad_alloc. Both handlers end with the
 * same stored line and exit code.
 */
#include "host/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "host/full_write.h"

namespace quillpod::host {
namespace {

std::string_view g_line;
int g_exit_code = 1;
// Enough for the exception itself and the handler's report and log record.
constexpr std::size_t kReserve = 256 * 1024;
void* g_reserve = nullptr;

[[noreturn]] void EndNow() {
  WriteAll(STDERR_FILENO, g_line);
  std::_Exit(g_exit_code);
}

void GiveBackReserveAndRaise() {
  if (g_reserve == nullptr) EndNow();
  std::free(g_reserve);
  // Null marks the reserve as spent, so the next failure ends the process instead of throwing.
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void EndOnOutOfMemory(std::string_view line, int exit_code) {
  g_line = line;
  g_exit_code = exit_code;
  std::set_new_handler(EndNow);
}

void RaiseOnOutOfMemory() {
  if (g_reserve == nullptr) g_reserve = std::malloc(kReserve);
  std::set_new_handler(GiveBackReserveAndRaise);
}

}  // namespace quillpod::host
