#include "io/dos_error.h"

#include <cerrno>
#include <vector>

#include "gtest/gtest.h"
#include "program/runtime_failure.h"

namespace quillpod {
namespace {

TEST(DosErrorTest, EveryHostErrorItsNumber) {
  using namespace dos_error;
  struct Case {
    int error;
    const char* name;
    int as_file;       // where the last part of a name failed
    int as_directory;  // where a directory on the way failed
  };
  const std::vector<Case> cases = {
      {ENOENT, "ENOENT", kFileNotFound, kPathNotFound},
      {ENOTDIR, "ENOTDIR", kPathNotFound, kPathNotFound},
      {ELOOP, "ELOOP", kPathNotFound, kPathNotFound},
      {EACCES, "EACCES", kPathFileAccessError, kPathFileAccessError},
      {EPERM, "EPERM", kPathFileAccessError, kPathFileAccessError},
      {EISDIR, "EISDIR", kPathFileAccessError, kPathFileAccessError},
      {EROFS, "EROFS", kPermissionDenied, kPermissionDenied},
      {EBUSY, "EBUSY", kPermissionDenied, kPermissionDenied},
      {ETXTBSY, "ETXTBSY", kPermissionDenied, kPermissionDenied},
      {EMFILE, "EMFILE", kTooManyFiles, kTooManyFiles},
      {ENFILE, "ENFILE", kTooManyFiles, kTooManyFiles},
      {ENOSPC, "ENOSPC", kDiskFull, kDiskFull},
      {EDQUOT, "EDQUOT", kDiskFull, kDiskFull},
      {EIO, "EIO", kDeviceIoError, kDeviceIoError},
      {ENAMETOOLONG, "ENAMETOOLONG", kBadFileName, kBadFileName},
      // Any errno without a DOS counterpart.
      {EINVAL, "EINVAL", kInternalError, kInternalError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.error), c.as_file) << c.name;
    EXPECT_EQ(DosErrorFromErrno(c.error, NamePart::kFile), c.as_file) << c.name;
    EXPECT_EQ(DosErrorFromErrno(c.error, NamePart::kDirectory), c.as_directory)
        << c.name;
  }
}

}  // namespace
}  // namespace quillpod
