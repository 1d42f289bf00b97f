#include "io/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillpod::host {
namespace {

std::vector<InjectedFault> g_faults;
std::uint64_t g_calls = 0;

// The fault planned for the current call, if any.
const InjectedFault* Planned() {
  for (const InjectedFault& fault : g_faults) {
    if (fault.call == g_calls) return &fault;
  }
  return nullptr;
}

// Counts the call; returns the injected errno when this call is to fail.
int Injected() {
  ++g_calls;
  const InjectedFault* fault = Planned();
  return fault != nullptr && fault->kind == FaultKind::kFailure ? fault->error
                                                                : 0;
}

// How many of `size` bytes the current call may write.
std::size_t WritableBytes(std::size_t size) {
  const InjectedFault* fault = Planned();
  if (fault != nullptr && fault->kind == FaultKind::kShortWrite && size > 1) {
    return (size + 1) / 2;
  }
  return size;
}

template <typename T>
T Result(T value) {
  return value < 0 ? static_cast<T>(-errno) : value;
}

// The call's result, or minus its errno; repeated when a signal cut it
// short.
template <typename Call>
auto Retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return Result(result);
}

}  // namespace

void SetInjectedFault(std::optional<InjectedFault> fault) {
  SetInjectedFaults(fault ? std::vector<InjectedFault>{*fault}
                          : std::vector<InjectedFault>{});
}

void SetInjectedFaults(std::vector<InjectedFault> faults) {
  g_faults = std::move(faults);
  g_calls = 0;
}

std::uint64_t HostCallCount() { return g_calls; }

int OpenFile(const std::string& path, int flags, mode_t mode) {
  if (int e = Injected()) return -e;
  return Retried(
      [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

long ReadFile(int fd, char* buffer, std::size_t size) {
  if (int e = Injected()) return -e;
  return Retried([&] { return static_cast<long>(::read(fd, buffer, size)); });
}

long ReadFileAt(int fd, char* buffer, std::size_t size, off_t offset) {
  if (int e = Injected()) return -e;
  return Retried(
      [&] { return static_cast<long>(::pread(fd, buffer, size, offset)); });
}

long WriteFile(int fd, const char* data, std::size_t size) {
  if (int e = Injected()) return -e;
  const std::size_t writable = WritableBytes(size);
  return Retried(
      [&] { return static_cast<long>(::write(fd, data, writable)); });
}

off_t SeekFile(int fd, off_t offset, int whence) {
  if (int e = Injected()) return -e;
  return Result(::lseek(fd, offset, whence));
}

int TruncateFile(int fd, off_t length) {
  if (int e = Injected()) return -e;
  return Retried([&] { return ::ftruncate(fd, length); });
}

int CloseFile(int fd) {
  if (int e = Injected()) {
    ::close(fd);  // the descriptor is gone either way, as after a real EIO
    return -e;
  }
  // No retry on EINTR: on Linux the descriptor is already released.
  const int r = ::close(fd);
  return r < 0 && errno != EINTR ? -errno : 0;
}

int StatFile(int fd, struct stat* info) {
  if (int e = Injected()) return -e;
  return Result(::fstat(fd, info));
}

int StatPath(const std::string& path, struct stat* info) {
  if (int e = Injected()) return -e;
  return Result(::stat(path.c_str(), info));
}

int ListDirectory(const std::string& path, std::vector<std::string>* names) {
  if (int e = Injected()) return -e;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return -errno;
  names->clear();
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error != 0 ? -error : 0;
}

}  // namespace quillpod::host
