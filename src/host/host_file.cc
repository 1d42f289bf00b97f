#include "host/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillpod::host {
namespace {

std::vector<InjectedFault> g_faults;
std::uint64_t g_calls = 0;
bool (*g_stop_retrying)() = nullptr;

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
  } while (result < 0 && errno == EINTR && RetryInterruptedCall());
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

void StopRetryingWhen(bool (*stop)()) { g_stop_retrying = stop; }

bool RetryInterruptedCall() {
  return g_stop_retrying == nullptr || !g_stop_retrying();
}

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

int ReadLinkOf(int link_fd, std::string* target) {
  if (int e = Injected()) return -e;
  char buffer[PATH_MAX];
  const ssize_t n = ::readlinkat(link_fd, "", buffer, sizeof buffer);
  if (n < 0) return -errno;
  // A target that fills the buffer may have been cut.
  if (static_cast<std::size_t>(n) >= sizeof buffer) return -ENAMETOOLONG;
  target->assign(buffer, static_cast<std::size_t>(n));
  return 0;
}

int RemoveFile(const std::string& path) {
  if (int e = Injected()) return -e;
  return Result(::unlink(path.c_str()));
}

int ClearNonBlocking(int fd) {
  if (int e = Injected()) return -e;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -errno;
  return Result(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
}

int LockFile(int fd) {
  if (int e = Injected()) return -e;
  return Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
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
