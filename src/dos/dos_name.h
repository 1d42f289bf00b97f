// DOS file names on a Linux file system.
//
// "\" and "/" both separate components; a leading separator starts at the
// host's root, anything else at the current directory.  "X:" at the front
// is drive X, which the environment variable QUILLPOD_DRIVE_X maps to a host
// directory.  Components are found case-insensitively (as DOS compares
// them: after upper-casing), an exact match first, and among several
// case-variants always the one that sorts first, so a board directory
// "display" is found for DISPLAY.  A file that does not exist yet keeps the
// name as given.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillpod {

// The host directory of each drive letter A-Z, where one is mapped.
struct DriveMap {
  std::array<std::optional<std::string>, 26> directories;

  // QUILLPOD_DRIVE_A to QUILLPOD_DRIVE_Z; empty values map nothing.
  static DriveMap FromEnvironment();
};

struct HostPath {
  std::string path;        // UTF-8, for the host's calls; on error, as tried
  int dos_error = 0;       // 0, or why the name cannot be found
  std::string cause = {};  // on error: what is wrong (code page 437)
};

// The host path for an (already upper-cased, code page 437) DOS name.
// Fails with 68 for an unmapped drive, 76 for a directory on the way that
// is missing or not a directory (or a symbolic link loop), 75 where it may
// not be searched; the cause names the variable to set, or the first
// directory at fault.  The
// last component is not required to exist.
HostPath MapDosName(std::string_view dos_name, const DriveMap& drives);

// A host path as a message shows it: made absolute from the current
// directory, in code page 437.
std::string ShownHostPath(std::string_view path);

}  // namespace quillpod
