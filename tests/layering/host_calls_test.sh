#!/bin/sh
# Only src/host makes system calls: no other file of the programs calls the
# host's file, terminal, clock or process functions itself, whether as
# name(, ::name( or std::name(.  Member calls (.close(, ->read() and names
# that merely end so (host::CloseFile) are not host calls.  Comments do not
# count; tests beside a unit (*_test.cc) make their fixtures as they like.
#
# usage: host_calls_test.sh SOURCE_ROOT   (the folder that holds src/)
set -eu
root=$1

calls='open|openat|creat|stat|lstat|fstat|fstatat|dup|dup2|dup3|flock|fcntl'
calls="$calls|read|pread|write|pwrite|lseek|ftruncate|close|unlink|rename"
calls="$calls|readlink|readlinkat|opendir|readdir|closedir"
calls="$calls|clock_gettime|localtime_r|nanosleep|sigaction|signal"
calls="$calls|isatty|ioctl|tcgetattr|tcsetattr|getenv|geteuid"
pattern="(^|[^A-Za-z0-9_.>:])((std)?::)?($calls)[[:space:]]*\\("

status=0
files=$(cd "$root" && find src -type f \( -name '*.h' -o -name '*.cc' \) \
  ! -path 'src/host/*' ! -name '*_test.cc' | sort)
[ -n "$files" ] || { echo "FAIL: no sources under $root/src"; exit 1; }

for file in $files; do
  # Line comments away, then every line that calls the host.
  found=$(sed 's://.*$::' "$root/$file" | grep -nE "$pattern" || true)
  if [ -n "$found" ]; then
    printf '%s\n' "$found" | while IFS= read -r line; do
      echo "FAIL: $file:$line: a host call outside src/host"
    done
    status=1
  fi
done

[ $status -eq 0 ] && echo "only src/host calls the host"
exit $status
