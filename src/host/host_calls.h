// The seam between the programs and the host's file calls.  The programs
// reach the host through the one installed Calls (the real host unless a
// test installs another), so that a test can put a plan of failures behind
// the very calls a run makes, without any test state inside the programs.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quillpod::host {

// The file calls that host_file.h offers, one for one; each returns its
// result or minus the errno and never raises.
class Calls {
 public:
  virtual ~Calls() = default;
  virtual int OpenFile(const std::string& path, int flags, mode_t mode) = 0;
  virtual int OpenAt(int directory_fd, const std::string& name, int flags,
                     mode_t mode) = 0;
  virtual long ReadFile(int fd, char* buffer, std::size_t size) = 0;
  virtual long ReadFileAt(int fd, char* buffer, std::size_t size,
                          off_t offset) = 0;
  virtual long WriteFile(int fd, const char* data, std::size_t size) = 0;
  virtual off_t SeekFile(int fd, off_t offset, int whence) = 0;
  virtual int TruncateFile(int fd, off_t length) = 0;
  virtual int CloseFile(int fd) = 0;
  virtual int StatFile(int fd, struct stat* info) = 0;
  virtual int StatPath(const std::string& path, struct stat* info) = 0;
  virtual int ReadLinkOf(int link_fd, std::string* target) = 0;
  virtual int RemoveFile(const std::string& path) = 0;
  virtual int RemoveAt(int directory_fd, const std::string& name) = 0;
  virtual int ClearNonBlocking(int fd) = 0;
  virtual int LockFile(int fd) = 0;
  virtual int ListDirectory(const std::string& path,
                            std::vector<std::string>* names) = 0;
};

// The host itself: every call made as host_file.h describes it.
Calls& RealCalls();
// The calls the programs make from now on; returns the ones it replaces,
// for the caller to put back.  `calls` must outlive its installation.
Calls& Install(Calls& calls);
// The installed calls: RealCalls() until something else is installed.
Calls& Current();

}  // namespace quillpod::host
