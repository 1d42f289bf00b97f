#!/bin/sh
# The host-call check itself: a tree whose host calls all stand in
# src/host passes, and each way of calling the host elsewhere fails with
# the file named.
#
# usage: host_calls_check_test.sh path/to/host_calls_test.sh
set -eu
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# src/host calls the host; the others use it, call members and functions
# whose names only end like host calls, and name calls in comments.
make_tree() {
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src/host" "$scratch/src/dos" "$scratch/src/view"
  cat >"$scratch/src/host/host_file.cc" <<'CODE'
int CloseFile(int fd) { return ::close(fd); }
long ReadFile(int fd, char* b, unsigned long n) { return read(fd, b, n); }
const char* Value() { return std::getenv("TERM"); }
CODE
  cat >"$scratch/src/dos/text_channel.cc" <<'CODE'
// A failed open (or a read (of a pipe)) leaves nothing behind: close(fd).
void Channel() {
  host::CloseFile(fd);
  file.close();
  stream->read(buffer, 1);
  const long n = host::direct::ReadFile(0, &byte, 1);
  Write(at, c, "x");
  Reopen(name);
  struct stat info {};
}
CODE
  printf '#include <unistd.h>\nint Fixture() { return ::unlink("x"); }\n' \
    >"$scratch/src/dos/text_channel_test.cc"
}

make_tree
if ! out=$(sh "$check" "$scratch" 2>&1); then
  fail "a tree that calls the host only in src/host is refused:"
  printf '%s\n' "$out"
fi

# Each host call outside src/host: the file it goes in, the line.
while IFS='|' read -r file line; do
  make_tree
  printf '%s\n' "$line" >>"$scratch/$file"
  if out=$(sh "$check" "$scratch" 2>&1); then
    fail "$file with $line passes"
  elif ! printf '%s\n' "$out" | grep -q "^FAIL: $file:"; then
    fail "$file with $line: the report does not name the file: $out"
  fi
done <<'CASES'
src/dos/text_channel.cc|  const int fd = ::open(path.c_str(), O_RDONLY);
src/dos/text_channel.cc|  if (stat(path.c_str(), &info) == 0) return;
src/view/main.cc|  return lstat(path, &info) != 0;
src/view/main.cc|  fstat (fd, &info);
src/view/main.cc|  source.fd = ::dup(0);
src/dos/text_channel.cc|  if (!flock(fd, LOCK_EX)) return;
src/view/main.cc|  n = ::read(0, &byte, 1);
src/view/main.cc|  write(2, "x", 1);
src/view/main.cc|  ::close(fd);
src/dos/text_channel.cc|  (void)unlink(name);
src/view/main.cc|  clock_gettime(CLOCK_REALTIME, &now);
src/view/main.cc|  if (::isatty(1) == 1) return;
src/view/main.cc|  ::ioctl(1, TIOCGWINSZ, &size);
src/view/main.cc|  ::tcsetattr(0, TCSANOW, &saved);
src/dos/text_channel.cc|  const char* value = std::getenv(name.c_str());
src/dos/text_channel.cc|  nanosleep(&request, nullptr);
src/view/main.h|inline int Open() { return open("x", 0); }
CASES

[ $status -eq 0 ] && echo "the host-call check refuses every host call outside src/host"
exit $status
