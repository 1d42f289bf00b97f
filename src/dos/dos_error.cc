/*
 * Translates failures between three vocabularies: host errno values to DOS error numbers, path
 * faults to sentences that can name the place, and DOS numbers to short reasons. Each function is
 * a single switch without shared state, so they may be called in any order. The path sentences say
 * more than a DOS number can, since several faults share one number.
 */
#include "dos/dos_error.h"

#include <cerrno>

#include "program/runtime_failure.h"

namespace quillpod {

// Takes the positive errno value; a negated one, as the host calls return it, matches no case and
// ends as the internal error.
int DosErrorFromErrno(int error, NamePart part) {
  using namespace dos_error;
  switch (error) {
    case ENOENT:
      // The only errno whose number depends on part: the same ENOENT is 53 for the last component
      // and 76 for a directory before it.
      return part == NamePart::kFile ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kPathFileAccessError;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file-size limit (ulimit -f): as full as the disk
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case ENAMETOOLONG:
      return kBadFileName;
    // Zero lands here too, so the function is to be called only once a failure is known.
    default:
      return kInternalError;
  }
}

std::string PathFaultCause(PathFault fault, std::string_view where) {
  // A string is needed because the + operators below join literals to a std::string, not to a
  // string_view.
  const std::string at(where);
  switch (fault) {
    case PathFault::kMissingDirectory:
      return "the directory " + at + " does not exist";
    case PathFault::kNotDirectory:
      return at + " is not a directory";
    case PathFault::kLinkLoop:
      return "a symbolic link loop on the way to " + at;
    case PathFault::kUnsearchableDirectory:
      return "access denied: the directory " + at + " may not be searched";
    case PathFault::kUnwritableDirectory:
      return "access denied: the directory " + at + " may not be written";
    // This case and the next leave where out of their words.
    case PathFault::kReadOnlyFile:
      return "access denied: the file is read-only";
    case PathFault::kUnreadableFile:
      return "access denied: the file may not be read";
    case PathFault::kDirectoryAsFile:
      return "access denied: " + at + " is a directory, not a file";
    case PathFault::kDeviceOrFifo:
      return "access denied: " + at +
             " is a device, FIFO or socket, not a "
             "plain file";
    case PathFault::kForeignLink:
      return "access denied: " + at + " is a symbolic link of another account";
  }
  // Reached only by a value outside the enumerators, each of which returns above. Without a
  // default label, a compiler can warn when a new enumerator has no case.
  return {};
}

// The views returned point at string literals, so they stay valid for the whole run and nobody has
// to free them. Keep each text different from the others, as a reason stands for one number.
std::string_view DosErrorReason(int dos_error) {
  using namespace dos_error;
  switch (dos_error) {
    case kIllegalFunctionCall:
      return "illegal function call";
    case kOutOfMemory:
      return "out of memory";
    case kStringTooLong:
      return "line or name too long: over 32750 bytes";
    case kInternalError:
      return "internal error: a host failure without a DOS number";
    case kBadFileNumber:
      return "bad file number";
    case kFileNotFound:
      return "file not found";
    case kBadFileMode:
      return "bad file mode";
    case kFileAlreadyOpen:
      return "file already open";
    case kDeviceIoError:
      return "device I/O error";
    case kDiskFull:
      return "disk full, or the file-size limit reached";
    case kInputPastEnd:
      return "input past end of file";
    case kBadFileName:
      return "bad file name";
    case kTooManyFiles:
      return "too many open files";
    case kDeviceUnavailable:
      return "drive not mapped: no QUILLPOD_DRIVE_ variable for its letter";
    case kPermissionDenied:
      return "permission denied: write-protected, locked or in use";
    case kPathFileAccessError:
      return "access denied: read-only, or a directory, device, FIFO or "
             "another user's link where a file should be";
    case kPathNotFound:
      return "path not found";
    default:
      return "unknown error";
  }
}

}  // namespace quillpod
