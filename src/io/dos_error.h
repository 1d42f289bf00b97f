// How the host's errno values become the DOS error numbers the program
// reports.
#pragma once

namespace quillpod {

// Where in a name the failing lookup stood: a missing last component is a
// missing file (53), a missing directory on the way a missing path (76).
enum class NamePart { kFile, kDirectory };

int DosErrorFromErrno(int error, NamePart part = NamePart::kFile);

}  // namespace quillpod
