#!/bin/sh
# The man page renders without a single warning, has the sections a reader
# looks for, and lists the same error numbers as the README.
#
# usage: man_page_test.sh doc/quillpod.1 README.md
# Exits 77 (skipped) when groff is not installed.
set -eu
page=$1
readme=$2

if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is not installed"
  exit 77
fi

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# Any output on stderr is a failure, for the default device and for the
# terminal device man(1) uses.
for device in "" -Tutf8; do
  if ! out=$(groff -man -ww -z $device "$page" 2>&1); then
    fail "groff -man -ww -z $device exits with an error"
  fi
  if [ -n "$out" ]; then
    fail "groff -man -ww -z $device warns:"
    printf '%s\n' "$out"
  fi
done

for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION FILES ENVIRONMENT \
  '"EXIT STATUS"' EXAMPLES '"DOS NAMES ON LINUX"' ERRORS; do
  grep -qx ".SH $section" "$page" || fail "no section .SH $section"
done
grep -q '^\.TH QUILLPOD 1 .*"quillpod 1\.00"' "$page" ||
  fail ".TH does not name quillpod 1.00"
for word in PELGAR BBSID SYSOP QUILLPOD.CFG BBSNEWS.BBS QUILLPOD.ERR \
  QUILLPOD_DRIVE_A QUILLPOD_DRIVE_Z NO_COLOR TERM @X0B 130; do
  grep -q "$word" "$page" || fail "never mentions $word"
done

# The error numbers: the README's table (the rows after "| N | Meaning |")
# and the .B tags of the man page's ERRORS section.
readme_errors=$(awk '/^\| N \| Meaning \|/ { table = 1; next }
                     table && /^\|/ { print }
                     table && !/^\|/ { table = 0 }' "$readme" |
  sed -n 's/^| \([0-9][0-9]*\) |.*/\1/p' | tr '\n' ' ')
page_errors=$(awk '/^\.SH / { errors = ($0 == ".SH ERRORS"); next }
                   errors && /^\.B [0-9]+$/ { print $2 }' "$page" |
  tr '\n' ' ')
if [ -z "$readme_errors" ]; then
  fail "no error table found in $readme"
elif [ "$readme_errors" != "$page_errors" ]; then
  fail "error numbers differ: README has [$readme_errors], man page [$page_errors]"
fi

[ "$status" -eq 0 ] && echo "PASS: $page"
exit "$status"
