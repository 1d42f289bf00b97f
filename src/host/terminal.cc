/*
 * Asks the system about a descriptor's terminal and its size, and switches its echo off for an
 * object's lifetime.
 */
#include "host/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace quillpod::host {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

TerminalSize TerminalSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

EchoOff::EchoOff(int fd) : fd_(fd), quiet_(::tcgetattr(fd, &saved_) == 0) {
  if (!quiet_) return;
  termios silent = saved_;
  // ECHONL goes too, since it can echo the line end even with ECHO off.
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  ::tcsetattr(fd_, TCSANOW, &silent);
}

EchoOff::~EchoOff() {
  if (quiet_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace quillpod::host
