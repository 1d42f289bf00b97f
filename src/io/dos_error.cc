/*
 * Maps errno values to DOS error numbers with one switch, where the name part matters only for
 * ENOENT.
 */
#include "io/dos_error.h"

#include <cerrno>

#include "program/runtime_failure.h"

namespace quillpod {

int DosErrorFromErrno(int error, NamePart part) {
  using namespace dos_error;
  switch (error) {
    case ENOENT:
      return part == NamePart::kFile ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    // A non-directory in the middle of a path, or too many symbolic links, means the path could
    // not be followed, whichever part was asked about.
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
    default:
      return kInternalError;
  }
}

}  // namespace quillpod
