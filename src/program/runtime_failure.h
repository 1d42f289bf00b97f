// A run-time failure: what every failing operation raises.  It leaves the
// operation at once and travels up to the single failure handler at the top
// of the run; no operation returns an error code to its caller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "program/failure_address.h"

namespace quillpod {

// The error numbers a failure carries, as the error log and the screen show
// them.
namespace dos_error {
inline constexpr int kIllegalFunctionCall = 5;  // an argument out of range
inline constexpr int kOutOfMemory = 7;
inline constexpr int kStringTooLong = 15;  // over 32750 bytes
inline constexpr int kInternalError = 51;  // an OS failure without a number
inline constexpr int kBadFileNumber = 52;  // channel not open
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;  // operation does not suit the mode
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;    // drive not mapped
inline constexpr int kPermissionDenied = 70;     // write-protected, locked
inline constexpr int kPathFileAccessError = 75;  // access denied
inline constexpr int kPathNotFound = 76;
}  // namespace dos_error

// The longest string the program builds (bytes).
inline constexpr std::size_t kMaxStringLength = 32750;

struct RuntimeFailure {
  int ErrorNumber;
  FailureAddress Address;
  // The DOS name of the file the failing operation worked on, as the
  // program formed it (code page 437); empty where there is none.  Only
  // stderr shows it: the screen and the error log keep their fixed texts.
  std::string Name = {};
  // The host path that was tried for it and what was found wrong on the
  // way there ("the directory /srv/bbs/BOARD does not exist"), both code
  // page 437 and for stderr only; empty where the number says it all.
  std::string HostPath = {};
  std::string Cause = {};
};

// Out of line and marked cold: the checks of the hottest paths (every item
// written, every line read) pass, and stay a few compares.
[[noreturn, gnu::cold, gnu::noinline]] inline void RaiseFailure(
    int error_number, FailureAddress at) {
  throw RuntimeFailure{error_number, at};
}
[[noreturn, gnu::cold, gnu::noinline]] inline void RaiseFailure(
    int error_number, FailureAddress at, std::string name) {
  throw RuntimeFailure{error_number, at, std::move(name)};
}
[[noreturn, gnu::cold, gnu::noinline]] inline void RaiseFailure(
    int error_number, FailureAddress at, std::string name,
    std::string host_path, std::string cause) {
  throw RuntimeFailure{error_number, at, std::move(name), std::move(host_path),
                       std::move(cause)};
}

}  // namespace quillpod
