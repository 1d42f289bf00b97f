#!/bin/sh
# The layering check itself: a tree that keeps to the layers passes, and
# each kind of wrong include fails with the file named.
#
# usage: include_layers_check_test.sh path/to/include_layers_test.sh
set -eu
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# A tree of one file per part, each using all it may.
make_tree() {
  rm -rf "$scratch/src"
  for part in program text host dos display console config newsletter failure app view; do
    mkdir -p "$scratch/src/$part"
  done
  printf '#include "program/a.h"\n' >"$scratch/src/program/a.h"
  printf '#include "program/a.h"\n' >"$scratch/src/text/t.h"
  printf '#include "program/a.h"\n#include "text/t.h"\n' >"$scratch/src/host/o.h"
  printf '#include "host/o.h"\n#include "text/t.h"\n' >"$scratch/src/dos/b.h"
  printf '#include "program/a.h"\n#include "text/t.h"\n' >"$scratch/src/display/y.h"
  printf '#include "host/o.h"\n#include "display/y.h"\n' >"$scratch/src/console/c.h"
  printf '#include "dos/b.h"\n' >"$scratch/src/config/d.h"
  printf '#include "config/d.h"\n#include "display/y.h"\n' >"$scratch/src/newsletter/e.h"
  printf '#include "console/c.h"\n#include "config/d.h"\n' >"$scratch/src/failure/f.h"
  printf '#include "failure/f.h"\n#include "newsletter/e.h"\n#include <vector>\n' \
    >"$scratch/src/app/g.cc"
  printf '#include "console/c.h"\n#include "host/o.h"\n' >"$scratch/src/view/h.cc"
  printf '#include "dos/b.h"\n#include "gtest/gtest.h"\n#include "support/temp_dir.h"\n' \
    >"$scratch/src/dos/b_test.cc"
}

make_tree
if ! out=$(sh "$check" "$scratch" 2>&1); then
  fail "a tree that keeps to its layers is refused:"
  printf '%s\n' "$out"
fi

# Each wrong include: the file it goes in, the line, what the check names.
while IFS='|' read -r file line; do
  make_tree
  mkdir -p "$(dirname "$scratch/$file")"
  printf '%s\n' "$line" >>"$scratch/$file"
  if out=$(sh "$check" "$scratch" 2>&1); then
    fail "$file with $line passes"
  elif ! printf '%s\n' "$out" | grep -q "^FAIL: $file"; then
    fail "$file with $line: the report does not name the file: $out"
  fi
done <<'CASES'
src/program/a.h|#include "text/t.h"
src/text/t.h|#include "host/o.h"
src/host/o.h|#include "dos/b.h"
src/host/o.h|#include "console/c.h"
src/dos/b.h|#include "console/c.h"
src/dos/b.h|  #  include "failure/f.h"
src/display/y.h|#include "host/o.h"
src/display/y.h|#include "dos/b.h"
src/display/y.h|#include "console/c.h"
src/console/c.h|#include "dos/b.h"
src/console/c.h|#include "config/d.h"
src/config/d.h|#include "console/c.h"
src/config/d.h|#include "newsletter/e.h"
src/newsletter/e.h|#include "console/c.h"
src/failure/f.h|#include "app/g.h"
src/failure/f.h|#include "newsletter/e.h"
src/app/g.cc|#include "view/h.h"
src/view/h.cc|#include "app/g.h"
src/view/h.cc|#include "failure/f.h"
src/view/h.cc|#include "config/d.h"
src/view/h.cc|#include "dos/b.h"
src/dos/b.h|#include "support/temp_dir.h"
src/dos/b.h|#include "b.h"
src/dos/b.h|#include "../console/c.h"
src/tools/x.h|#include "dos/b.h"
CASES

[ $status -eq 0 ] && echo "the layering check refuses every wrong include"
exit $status
