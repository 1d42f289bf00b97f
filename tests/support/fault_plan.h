// Planned failures of the host's file calls, for tests: while a FaultPlan
// lives, the programs' host calls go through it, are counted from 1, and
// the planned ones fail (or write short) instead of reaching the host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_calls.h"

namespace quillpod::testing {

enum class FaultKind {
  // The call fails with `error` instead of reaching the host.
  kFailure,
  // The call, when it is a write of more than one byte, writes only the
  // first half of them (rounded up) and returns that count, as a full disk
  // or a signal may make it do; any other call is not touched.  `error`
  // is not used.
  kShortWrite,
};

// A planned fault at call number `call`, counted from 1 since the plan was
// installed.
struct InjectedFault {
  std::uint64_t call;
  int error;
  FaultKind kind = FaultKind::kFailure;
};

// Installed for its lifetime; the calls installed before it come back when
// it ends.  Calls that are not planned to fail go to the real host.
class FaultPlan final : public host::Calls {
 public:
  explicit FaultPlan(std::vector<InjectedFault> faults = {});
  ~FaultPlan() override;
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // Runs `action` with the descriptor before each lock the run takes: the
  // moment another run acts in a race, made certain.
  void BeforeEachLock(std::function<void(int fd)> action) {
    before_lock_ = std::move(action);
  }

  // Host calls made since the plan was installed.
  std::uint64_t CallCount() const { return calls_; }

  int OpenFile(const std::string& path, int flags, mode_t mode) override;
  int OpenAt(int directory_fd, const std::string& name, int flags,
             mode_t mode) override;
  long ReadFile(int fd, char* buffer, std::size_t size) override;
  long ReadFileAt(int fd, char* buffer, std::size_t size,
                  off_t offset) override;
  long WriteFile(int fd, const char* data, std::size_t size) override;
  off_t SeekFile(int fd, off_t offset, int whence) override;
  int TruncateFile(int fd, off_t length) override;
  int CloseFile(int fd) override;
  int StatFile(int fd, struct stat* info) override;
  int StatPath(const std::string& path, struct stat* info) override;
  int ReadLinkOf(int link_fd, std::string* target) override;
  int RemoveFile(const std::string& path) override;
  int RemoveAt(int directory_fd, const std::string& name) override;
  int ClearNonBlocking(int fd) override;
  int LockFile(int fd) override;
  int ListDirectory(const std::string& path,
                    std::vector<std::string>* names) override;

 private:
  // Counts the call; the errno it is to fail with, or 0.
  int Injected();
  // How many of `size` bytes the current call may write.
  std::size_t WritableBytes(std::size_t size) const;
  const InjectedFault* Planned() const;

  std::vector<InjectedFault> faults_;
  std::uint64_t calls_ = 0;
  std::function<void(int fd)> before_lock_;
  host::Calls& real_;
  host::Calls& replaced_;
};

}  // namespace quillpod::testing
