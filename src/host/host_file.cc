/*
 * Carries out file operations as system calls whose failures come back as minus the errno. A call
 * in namespace host goes through the installed Calls object, at first the real host, and so
 * follows whatever Install last set; the functions in direct make the system call themselves. In
 * the real host, the calls that go through Retried are repeated after a signal until the test set
 * by StopRetryingWhen says to stop. That test and the installed object are plain globals without a
 * lock.
 */
#include "host/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_calls.h"

namespace quillpod::host {
namespace {

// Null, as at the start, means that an interrupted call is made again every time.
bool (*g_stop_retrying)() = nullptr;

// Reads errno, so nothing that could change it may run between the failed call and this one.
template <typename T>
T Result(T value) {
  return value < 0 ? static_cast<T>(-errno) : value;
}

// The call's result, or minus its errno; repeated when a signal cut it
// short.  Always inline: at -O2 it stayed a call that built its lambda on
// the stack, some 28 instructions more for every item of the newsletter.
template <typename Call>
[[gnu::always_inline]] inline auto Retried(Call call) {
  // The stop test is asked only after EINTR, and when it says stop the result is -EINTR. It runs
  // before Result reads errno, so it must leave errno as it was.
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR && RetryInterruptedCall());
  return Result(result);
}

class RealHost final : public Calls {
 public:
  int OpenFile(const std::string& path, int flags, mode_t mode) override {
    return Retried([&] {
      // O_CLOEXEC keeps the descriptor out of programs started by exec; O_NOCTTY keeps an opened
      // terminal from becoming the controlling one.
      return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    });
  }

  int OpenAt(int directory_fd, const std::string& name, int flags,
             mode_t mode) override {
    return Retried([&] {
      return ::openat(directory_fd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY,
                      mode);
    });
  }

  long ReadFile(int fd, char* buffer, std::size_t size) override {
    return Retried([&] { return static_cast<long>(::read(fd, buffer, size)); });
  }

  long ReadFileAt(int fd, char* buffer, std::size_t size,
                  off_t offset) override {
    return Retried(
        [&] { return static_cast<long>(::pread(fd, buffer, size, offset)); });
  }

  long WriteFile(int fd, const char* data, std::size_t size) override {
    // A short write is returned as its count, not continued: the loop repeats only failures, so
    // the caller must write the rest.
    return Retried([&] { return static_cast<long>(::write(fd, data, size)); });
  }

  off_t SeekFile(int fd, off_t offset, int whence) override {
    return Result(::lseek(fd, offset, whence));
  }

  int TruncateFile(int fd, off_t length) override {
    return Retried([&] { return ::ftruncate(fd, length); });
  }

  int CloseFile(int fd) override {
    // No retry on EINTR: on Linux the descriptor is already released.
    const int r = ::close(fd);
    // An interrupted close therefore counts as done and gives 0; closing again could hit a
    // descriptor that has since been given the same number.
    return r < 0 && errno != EINTR ? -errno : 0;
  }

  int StatFile(int fd, struct stat* info) override {
    return Result(::fstat(fd, info));
  }

  int StatPath(const std::string& path, struct stat* info) override {
    return Result(::stat(path.c_str(), info));
  }

  int ReadLinkOf(int link_fd, std::string* target) override {
    char buffer[PATH_MAX];
    // The empty name makes the call read the link that link_fd itself refers to. No terminating
    // zero is written, so n is the only length.
    const ssize_t n = ::readlinkat(link_fd, "", buffer, sizeof buffer);
    if (n < 0) return -errno;
    // A target that fills the buffer may have been cut.
    if (static_cast<std::size_t>(n) >= sizeof buffer) return -ENAMETOOLONG;
    target->assign(buffer, static_cast<std::size_t>(n));
    return 0;
  }

  int RemoveFile(const std::string& path) override {
    return Result(::unlink(path.c_str()));
  }

  int RemoveAt(int directory_fd, const std::string& name) override {
    return Result(::unlinkat(directory_fd, name.c_str(), 0));
  }

  int ClearNonBlocking(int fd) override {
    // F_SETFL replaces the whole set of status flags, so they are read first; otherwise one such
    // as O_APPEND would be lost.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -errno;
    return Result(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
  }

  int LockFile(int fd) override {
    // The lock belongs to the open file description, so a duplicate of fd shares it and keeps it
    // held after fd is closed.
    return Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  }

  int ListDirectory(const std::string& path,
                    std::vector<std::string>* names) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return -errno;
    names->clear();
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
      // Storing the name may have changed errno.
      errno = 0;
    }
    // Saved before closedir can overwrite it. After an error, names keeps the entries read so far;
    // when opendir fails, it is left untouched.
    const int error = errno;
    ::closedir(dir);
    return error != 0 ? -error : 0;
  }
};

// Made before any code runs (no guard to test on each call) and never
// destroyed, so that a call made while the program ends still reaches the
// host.
union RealHostStorage {
  // A union does not destroy its members by itself, and the empty destructor leaves host alive;
  // the constexpr constructor is what lets constinit build it before any code runs.
  RealHost host;
  constexpr RealHostStorage() : host() {}
  ~RealHostStorage() {}
};
constinit RealHostStorage g_real_host;
// One pointer load a call: every write of the newsletter's items comes by.
constinit Calls* g_installed = &g_real_host.host;

}  // namespace

Calls& RealCalls() { return g_real_host.host; }

Calls& Install(Calls& calls) {
  // Nested installations must be undone in reverse order, or a replaced object becomes current
  // again.
  Calls& previous = *g_installed;
  g_installed = &calls;
  return previous;
}

Calls& Current() { return *g_installed; }

void StopRetryingWhen(bool (*stop)()) { g_stop_retrying = stop; }

bool RetryInterruptedCall() {
  return g_stop_retrying == nullptr || !g_stop_retrying();
}

// The installed object is looked up at each call, so an Install also affects later calls on
// descriptors that are already open.
int OpenFile(const std::string& path, int flags, mode_t mode) {
  return g_installed->OpenFile(path, flags, mode);
}

int OpenAt(int directory_fd, const std::string& name, int flags, mode_t mode) {
  return g_installed->OpenAt(directory_fd, name, flags, mode);
}

long ReadFile(int fd, char* buffer, std::size_t size) {
  return g_installed->ReadFile(fd, buffer, size);
}

long ReadFileAt(int fd, char* buffer, std::size_t size, off_t offset) {
  return g_installed->ReadFileAt(fd, buffer, size, offset);
}

long WriteFile(int fd, const char* data, std::size_t size) {
  return g_installed->WriteFile(fd, data, size);
}

off_t SeekFile(int fd, off_t offset, int whence) {
  return g_installed->SeekFile(fd, offset, whence);
}

int TruncateFile(int fd, off_t length) {
  return g_installed->TruncateFile(fd, length);
}

int CloseFile(int fd) { return g_installed->CloseFile(fd); }

int StatFile(int fd, struct stat* info) {
  return g_installed->StatFile(fd, info);
}

int StatPath(const std::string& path, struct stat* info) {
  return g_installed->StatPath(path, info);
}

int ReadLinkOf(int link_fd, std::string* target) {
  return g_installed->ReadLinkOf(link_fd, target);
}

int RemoveFile(const std::string& path) {
  return g_installed->RemoveFile(path);
}

int RemoveAt(int directory_fd, const std::string& name) {
  return g_installed->RemoveAt(directory_fd, name);
}

int ClearNonBlocking(int fd) { return g_installed->ClearNonBlocking(fd); }

int LockFile(int fd) { return g_installed->LockFile(fd); }

int ListDirectory(const std::string& path, std::vector<std::string>* names) {
  return g_installed->ListDirectory(path, names);
}

namespace direct {

int StatLink(const std::string& path, struct stat* info) {
  return Result(::lstat(path.c_str(), info));
}

int StatPath(const std::string& path, struct stat* info) {
  return Result(::stat(path.c_str(), info));
}

int OpenFile(const std::string& path, int flags) {
  // No mode is passed, so flags must not contain O_CREAT or O_TMPFILE, which need one.
  return Result(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY));
}

// The duplicate shares the file offset and status flags with fd, but does not inherit its
// close-on-exec flag.
int DuplicateFile(int fd) { return Result(::dup(fd)); }

long ReadFile(int fd, char* buffer, std::size_t size) {
  return Result(static_cast<long>(::read(fd, buffer, size)));
}

// Unlike the real host's CloseFile, this reports an interrupted close as -EINTR; the caller must
// not close again.
int CloseFile(int fd) { return Result(::close(fd)); }

}  // namespace direct

}  // namespace quillpod::host
