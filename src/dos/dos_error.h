// How the host's errno values become the DOS error numbers the program
// reports.
#pragma once

#include <string>
#include <string_view>

namespace quillpod {

// Where in a name the failing lookup stood: a missing last component is a
// missing file (53), a missing directory on the way a missing path (76).
enum class NamePart { kFile, kDirectory };

int DosErrorFromErrno(int error, NamePart part = NamePart::kFile);

// What was found wrong with a host path, beyond the DOS number: 76 for the
// first three, 75 for the others.
enum class PathFault {
  kMissingDirectory,
  kNotDirectory,
  kLinkLoop,  // symbolic links that lead round (or too many in a row)
  kUnsearchableDirectory,
  kUnwritableDirectory,
  kReadOnlyFile,
  kUnreadableFile,
  kDirectoryAsFile,
  kDeviceOrFifo,
  kForeignLink,
};

// The fault in words for a sysop, naming `where` (the directory, file or
// link it lies in, as ShownHostPath gives it).
std::string PathFaultCause(PathFault fault, std::string_view where);

// What a DOS error number means, in words for a sysop ("path not found"),
// for every number the program can raise; "unknown error" for any other.
std::string_view DosErrorReason(int dos_error);

}  // namespace quillpod
