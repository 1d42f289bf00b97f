/*
 * Checks the errno mapping and the wording of DOS numbers, first apart and then together. One test
 * runs a table of errno values through the mapping for both positions in a name. The other
 * collects DOS numbers, some listed by hand and some produced by the mapping, and requires a
 * separate reason for each of them.
 */
#include "dos/dos_error.h"

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "program/runtime_failure.h"

namespace quillpod {
namespace {

TEST(DosErrorTest, EveryHostErrorItsNumber) {
  using namespace dos_error;
  struct Case {
    int error;
    // Printed when an expectation fails, since the errno value alone would be a bare number that
    // differs between platforms.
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
      {EFBIG, "EFBIG", kDiskFull, kDiskFull},  // the file-size limit
      {EIO, "EIO", kDeviceIoError, kDeviceIoError},
      {ENAMETOOLONG, "ENAMETOOLONG", kBadFileName, kBadFileName},
      // Any errno without a DOS counterpart.
      {EINVAL, "EINVAL", kInternalError, kInternalError},
  };
  for (const Case& c : cases) {
    // Leaving part out must give the same as kFile, which pins the default argument.
    EXPECT_EQ(DosErrorFromErrno(c.error), c.as_file) << c.name;
    EXPECT_EQ(DosErrorFromErrno(c.error, NamePart::kFile), c.as_file) << c.name;
    EXPECT_EQ(DosErrorFromErrno(c.error, NamePart::kDirectory), c.as_directory)
        << c.name;
  }
}

// Every number the program raises or takes from the host has its own reason
// in words, so that no stderr line says just "unknown error".
TEST(DosErrorReason, EveryNumberTheProgramRaisesHasItsOwnWords) {
  using namespace dos_error;
  // A set, because many errno values share one DOS number: ENOSPC, EDQUOT and EFBIG all give
  // kDiskFull, and a repeated number would fail the uniqueness check below. A number that no errno
  // leads to is tested only if it is listed here.
  std::set<int> numbers = {kIllegalFunctionCall, kOutOfMemory,
                           kStringTooLong,       kInternalError,
                           kBadFileNumber,       kFileNotFound,
                           kBadFileMode,         kFileAlreadyOpen,
                           kDeviceIoError,       kDiskFull,
                           kInputPastEnd,        kBadFileName,
                           kTooManyFiles,        kDeviceUnavailable,
                           kPermissionDenied,    kPathFileAccessError,
                           kPathNotFound};
  // These add whatever the mapping returns, so an errno in this list that is moved to a new DOS
  // number brings that number into the check without an edit above.
  for (const int error :
       {ENOENT, ENOTDIR, ELOOP, EACCES, EPERM, EISDIR, EROFS, EBUSY, ETXTBSY,
        EMFILE, ENFILE, ENOSPC, EDQUOT, EIO, ENAMETOOLONG, EINVAL, EFBIG}) {
    numbers.insert(DosErrorFromErrno(error, NamePart::kFile));
    numbers.insert(DosErrorFromErrno(error, NamePart::kDirectory));
  }
  std::set<std::string_view> reasons;
  for (const int number : numbers) {
    const std::string_view reason = DosErrorReason(number);
    // Zero has no case of its own, so its reason is the fallback text that no listed number may
    // get.
    EXPECT_NE(reason, DosErrorReason(0)) << number;
    EXPECT_FALSE(reason.empty()) << number;
    // The second member is false when the text is already in the set. Views compare by content, so
    // two numbers with equal words fail even if their literals are stored apart.
    EXPECT_TRUE(reasons.insert(reason).second) << number << " " << reason;
  }
  // Uniqueness alone would still hold if these two texts were swapped, so they are pinned to their
  // numbers.
  EXPECT_EQ(DosErrorReason(kPathNotFound), "path not found");
  EXPECT_EQ(DosErrorReason(kFileNotFound), "file not found");
  EXPECT_EQ(DosErrorReason(999), "unknown error");
}

}  // namespace
}  // namespace quillpod
