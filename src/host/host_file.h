// The host's file operations, the only place the programs call them.  Each
// returns its result or minus the errno and never raises: the text channels
// turn failures into DOS error numbers.  errno is left as the host call set
// it, so callers read the result, never errno.
// The calls in namespace host go through the installed host::Calls
// (host_calls.h), so a test can make the k-th of them fail; those in
// host::direct reach the host without it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quillpod::host {

int OpenFile(const std::string& path, int flags, mode_t mode);  // fd
// The name in the directory of directory_fd (AT_FDCWD: the current one),
// opened as OpenFile opens a path; one name, so that the caller has seen
// every directory and link on the way.
int OpenAt(int directory_fd, const std::string& name, int flags, mode_t mode);
long ReadFile(int fd, char* buffer, std::size_t size);  // bytes read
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
// The name in the directory of directory_fd, as OpenAt finds it.
int RemoveAt(int directory_fd, const std::string& name);
// Takes O_NONBLOCK away once the file is known not to be a FIFO.
int ClearNonBlocking(int fd);
// An exclusive advisory lock that is not waited for: -EWOULDBLOCK when
// another run holds it.
int LockFile(int fd);
// The names in a directory, "." and ".." left out.
int ListDirectory(const std::string& path, std::vector<std::string>* names);

// A call that a signal interrupts is made again unless `stop` then says
// true: a program whose break handlers let waits return (a FIFO's open, a
// read from a writer that writes nothing) sets it to its break test.
void StopRetryingWhen(bool (*stop)());
// False once that test says to stop: for writes made outside this file.
bool RetryInterruptedCall();

// Calls that no test plan counts or fails: a look at a name before the
// counted calls open it, and the viewer's standard input and FIFOs.
namespace direct {

// The status of a symbolic link itself, not of what it names.
int StatLink(const std::string& path, struct stat* info);
// The status of what the path names (links followed).
int StatPath(const std::string& path, struct stat* info);
// Opened with O_CLOEXEC and O_NOCTTY added and never made again after a
// signal: the open of a FIFO, which waits for a writer, then ends with
// -EINTR.
int OpenFile(const std::string& path, int flags);  // fd
// A second descriptor of fd.
int DuplicateFile(int fd);
// One read, never made again after a signal: -EINTR then.
long ReadFile(int fd, char* buffer, std::size_t size);
// 0, or minus the errno; the descriptor is released either way.
int CloseFile(int fd);

}  // namespace direct

}  // namespace quillpod::host
