/*
 * Thin wrappers over the host's calls for the process's environment, effective user, working
 * directory and sleeping.
 */
#include "host/process.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace quillpod::host {

const char* EnvironmentValue(const std::string& name) {
  return std::getenv(name.c_str());
}

uid_t RunningUser() { return ::geteuid(); }

std::string CurrentDirectory() {
  // Given a null buffer, getcwd mallocs one itself, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0),
                                                         &std::free);
  return path ? std::string(path.get()) : std::string();
}

void Pause(std::chrono::nanoseconds duration) {
  // Whole seconds and the rest: 1.5 s becomes 1 s and 500,000,000 ns, as tv_nsec must stay below a
  // second.
  const timespec request{static_cast<time_t>(duration.count() / 1'000'000'000),
                         static_cast<long>(duration.count() % 1'000'000'000)};
  nanosleep(&request, nullptr);
}

}  // namespace quillpod::host
