// What the existence test finds at a name: a file the program can read, or
// why there is none.  The run then ends with its missing-file message.
#pragma once

#include <string>

namespace quillpod {

enum class Absence {
  kNone,          // an existing, non-empty plain file
  kMissing,       // nothing of that name
  kEmpty,         // a plain file of no bytes
  kNotPlainFile,  // a device, FIFO or socket
  kBrokenLink,    // a symbolic link to a file that does not exist
};

struct Existence {
  Absence absence = Absence::kNone;
  std::string shown_path;  // the host path looked at, as messages show it

  bool Absent() const { return absence != Absence::kNone; }
};

// Why there is no file, in words for a sysop ("it does not exist"); ""
// when there is one.
std::string AbsenceReason(Absence absence);

}  // namespace quillpod
