/*
 * Checks that the reasons in words for DOS error numbers are distinct, not empty and not the
 * fallback, over a listed set of numbers and those DosErrorFromErrno yields.
 */
#include "io/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "program/runtime_failure.h"

namespace quillpod {
namespace {

// Every number the program raises or takes from the host has its own reason
// in words, so that no stderr line says just "unknown error".
TEST(DosErrorReason, EveryNumberTheProgramRaisesHasItsOwnWords) {
  using namespace dos_error;
  // A set, so that a number reached both by name and through an errno is tried once; a repeat
  // would fail the distinctness check below.
  std::set<int> numbers = {kIllegalFunctionCall, kOutOfMemory,
                           kStringTooLong,       kInternalError,
                           kBadFileNumber,       kFileNotFound,
                           kBadFileMode,         kFileAlreadyOpen,
                           kDeviceIoError,       kDiskFull,
                           kInputPastEnd,        kBadFileName,
                           kTooManyFiles,        kDeviceUnavailable,
                           kPermissionDenied,    kDiskNotReady,
                           kDiskMediaError,      kPathFileAccessError,
                           kPathNotFound};
  // EINVAL has no case of its own in DosErrorFromErrno and so exercises the default,
  // kInternalError.
  for (const int error :
       {ENOENT, ENOTDIR, ELOOP, EACCES, EPERM, EISDIR, EROFS, EBUSY, ETXTBSY,
        EMFILE, ENFILE, ENOSPC, EDQUOT, EIO, ENAMETOOLONG, EINVAL, EFBIG}) {
    // Both parts are tried because ENOENT gives a different number for each.
    numbers.insert(DosErrorFromErrno(error, NamePart::kFile));
    numbers.insert(DosErrorFromErrno(error, NamePart::kDirectory));
  }
  std::set<std::string_view> reasons;
  for (const int number : numbers) {
    const std::string_view reason = DosErrorReason(number);
    // The text for 0 serves as the fallback that none of these numbers may share.
    EXPECT_NE(reason, DosErrorReason(0)) << number;
    EXPECT_FALSE(reason.empty()) << number;
    // insert reports false when another number already gave the same words.
    EXPECT_TRUE(reasons.insert(reason).second) << number << " " << reason;
  }
  EXPECT_EQ(DosErrorReason(kPathNotFound), "path not found");
  EXPECT_EQ(DosErrorReason(kFileNotFound), "file not found");
  EXPECT_EQ(DosErrorReason(999), "unknown error");
}

}  // namespace
}  // namespace quillpod
