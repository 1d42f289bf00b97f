/*
 * Puts the outcome of an existence test into words that can follow a file's name in a message.
 */
#include "dos/existence.h"

namespace quillpod {

std::string AbsenceReason(Absence absence) {
  switch (absence) {
    case Absence::kNone:
      return "";
    case Absence::kMissing:
      return "it does not exist";
    case Absence::kEmpty:
      return "it is empty";
    case Absence::kNotPlainFile:
      return "it is a device, FIFO or socket, not a plain file";
    case Absence::kBrokenLink:
      return "it is a symbolic link to a file that does not exist";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace quillpod
