// The terminals the programs run on: whether a descriptor is one, its size,
// and its echo.
#pragma once

#include <termios.h>

namespace quillpod {

struct TerminalSize {
  int rows = 0;  // 0: unknown
  int columns = 0;
};

namespace host {

bool IsTerminal(int fd);
// The size of the terminal on fd; unknown when fd is none.
TerminalSize TerminalSizeOf(int fd);

// Input on fd without echo while it lives, as it was afterwards; nothing
// at all when fd is no terminal.
class EchoOff {
 public:
  explicit EchoOff(int fd);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool quiet_;
};

}  // namespace host
}  // namespace quillpod
