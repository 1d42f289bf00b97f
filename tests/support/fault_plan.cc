/*
 * Stands in for the host's calls, counts each one and makes the planned ones fail or write short.
 * The constructor installs the plan and keeps what it replaced, which the destructor puts back;
 * plans that overlap must therefore end in reverse order. Each override asks Injected first and
 * goes on to the real call only when that gives 0.
 */
#include "support/fault_plan.h"

#include <utility>

namespace quillpod::testing {

FaultPlan::FaultPlan(std::vector<InjectedFault> faults)
    : faults_(std::move(faults)),
      real_(host::RealCalls()),
      replaced_(host::Install(*this)) {}

FaultPlan::~FaultPlan() { host::Install(replaced_); }

// Looks up the current call without counting it, so it can be asked twice within one call. If two
// faults name the same call, the first in the list wins.
const InjectedFault* FaultPlan::Planned() const {
  for (const InjectedFault& fault : faults_) {
    if (fault.call == calls_) return &fault;
  }
  return nullptr;
}

// Counts the call before the lookup, so each override must ask exactly once. A planned short write
// gives 0 here, which lets the write go ahead with fewer bytes.
int FaultPlan::Injected() {
  ++calls_;
  const InjectedFault* fault = Planned();
  return fault != nullptr && fault->kind == FaultKind::kFailure ? fault->error
                                                                : 0;
}

std::size_t FaultPlan::WritableBytes(std::size_t size) const {
  const InjectedFault* fault = Planned();
  // Half the size, rounded up: 5 bytes become 3, and 2 become 1. A single byte is written whole,
  // since half of it would be no progress at all.
  if (fault != nullptr && fault->kind == FaultKind::kShortWrite && size > 1) {
    return (size + 1) / 2;
  }
  return size;
}

int FaultPlan::OpenFile(const std::string& path, int flags, mode_t mode) {
  // The error goes back negated and the real call is not made, so a planned failure opens or
  // creates nothing.
  if (int e = Injected()) return -e;
  return real_.OpenFile(path, flags, mode);
}

int FaultPlan::OpenAt(int directory_fd, const std::string& name, int flags,
                      mode_t mode) {
  if (int e = Injected()) return -e;
  return real_.OpenAt(directory_fd, name, flags, mode);
}

long FaultPlan::ReadFile(int fd, char* buffer, std::size_t size) {
  if (int e = Injected()) return -e;
  return real_.ReadFile(fd, buffer, size);
}

long FaultPlan::ReadFileAt(int fd, char* buffer, std::size_t size,
                           off_t offset) {
  if (int e = Injected()) return -e;
  return real_.ReadFileAt(fd, buffer, size, offset);
}

long FaultPlan::WriteFile(int fd, const char* data, std::size_t size) {
  if (int e = Injected()) return -e;
  // WritableBytes looks at the call Injected has just counted, so it has to come after it.
  return real_.WriteFile(fd, data, WritableBytes(size));
}

off_t FaultPlan::SeekFile(int fd, off_t offset, int whence) {
  if (int e = Injected()) return -e;
  return real_.SeekFile(fd, offset, whence);
}

int FaultPlan::TruncateFile(int fd, off_t length) {
  if (int e = Injected()) return -e;
  return real_.TruncateFile(fd, length);
}

int FaultPlan::CloseFile(int fd) {
  if (int e = Injected()) {
    real_.CloseFile(fd);  // the descriptor is gone either way, as after EIO
    return -e;
  }
  return real_.CloseFile(fd);
}

int FaultPlan::StatFile(int fd, struct stat* info) {
  if (int e = Injected()) return -e;
  return real_.StatFile(fd, info);
}

int FaultPlan::StatPath(const std::string& path, struct stat* info) {
  if (int e = Injected()) return -e;
  return real_.StatPath(path, info);
}

int FaultPlan::ReadLinkOf(int link_fd, std::string* target) {
  if (int e = Injected()) return -e;
  return real_.ReadLinkOf(link_fd, target);
}

int FaultPlan::RemoveFile(const std::string& path) {
  if (int e = Injected()) return -e;
  return real_.RemoveFile(path);
}

int FaultPlan::RemoveAt(int directory_fd, const std::string& name) {
  if (int e = Injected()) return -e;
  return real_.RemoveAt(directory_fd, name);
}

int FaultPlan::ClearNonBlocking(int fd) {
  if (int e = Injected()) return -e;
  return real_.ClearNonBlocking(fd);
}

int FaultPlan::LockFile(int fd) {
  if (int e = Injected()) return -e;
  // The hook runs just before the real lock is tried, and not at all when the lock is planned to
  // fail.
  if (before_lock_) before_lock_(fd);
  return real_.LockFile(fd);
}

int FaultPlan::ListDirectory(const std::string& path,
                             std::vector<std::string>* names) {
  if (int e = Injected()) return -e;
  return real_.ListDirectory(path, names);
}

}  // namespace quillpod::testing
