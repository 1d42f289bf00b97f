// The host's file operations, the only place the program calls them.  Each
// returns its result or minus the errno and never raises: the text channels
// turn failures into DOS error numbers.  errno is left as the host call set
// it, so callers read the result, never errno.
// Routing every call through here also lets a test make the k-th call fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillpod::host {

int OpenFile(const std::string& path, int flags, mode_t mode);  // fd
long ReadFile(int fd, char* buffer, std::size_t size);          // bytes read
long ReadFileAt(int fd, char* buffer, std::size_t size, off_t offset);
long WriteFile(int fd, const char* data, std::size_t size);  // bytes written
off_t SeekFile(int fd, off_t offset, int whence);            // new position
int TruncateFile(int fd, off_t length);
int CloseFile(int fd);
int StatFile(int fd, struct stat* info);
int StatPath(const std::string& path, struct stat* info);  // follows links
// The target a symbolic link names, read from a descriptor of the link
// itself (opened with O_PATH | O_NOFOLLOW), so it is the link that was
// checked.
int ReadLinkOf(int link_fd, std::string* target);
int RemoveFile(const std::string& path);
// Takes O_NONBLOCK away once the file is known not to be a FIFO.
int ClearNonBlocking(int fd);
// An exclusive advisory lock that is not waited for: -EWOULDBLOCK when
// another run holds it.
int LockFile(int fd);
// The names in a directory, "." and ".." left out.
int ListDirectory(const std::string& path, std::vector<std::string>* names);

// A planned fault for tests, at call number `call` (counted from 1 since
// the plan was set).
enum class FaultKind {
  // The call fails with `error` instead of reaching the host.
  kFailure,
  // The call, when it is a write of more than one byte, writes only the
  // first half of them (rounded up) and returns that count, as a full disk
  // or a signal may make it do; any other call is not touched.  `error`
  // is not used.
  kShortWrite,
};
struct InjectedFault {
  std::uint64_t call;
  int error;
  FaultKind kind = FaultKind::kFailure;
};
void SetInjectedFault(std::optional<InjectedFault> fault);
// Several planned faults at once, each at its own call.
void SetInjectedFaults(std::vector<InjectedFault> faults);
// Host calls made since the last SetInjectedFault or SetInjectedFaults.
std::uint64_t HostCallCount();

// A call that a signal interrupts is made again unless `stop` then says
// true: a program whose break handlers let waits return (a FIFO's open, a
// read from a writer that writes nothing) sets it to its break test.
void StopRetryingWhen(bool (*stop)());
// False once that test says to stop: for writes made outside this file.
bool RetryInterruptedCall();

}  // namespace quillpod::host
