#!/bin/sh
# The Debian package as users get it passes lintian: a fresh release build
# (no sanitizers, no tests), packed by cpack, with no error and no warning.
# Also checks what lintian does not insist on but Debian does: stripped,
# hardened programs, a gzip -9n manual, copyright and changelog.gz (the name for a native package).
#
# usage: lintian_test.sh CMAKE CPACK SOURCE_DIR
# Exits 77 (skipped) when lintian or dpkg-shlibdeps is not installed.
set -eu
cmake=$1
cpack=$2
source=$3

for tool in lintian dpkg-deb dpkg-shlibdeps readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# No install from a build directory of the caller: no manifest to keep.
scratch_name=lintian scratch_build=/nonexistent
. "$(dirname "$0")/scratch.sh"

build=$tmp/build
if ! { "$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DQUILLPOD_TESTS=OFF && "$cmake" --build "$build" -j"$build_jobs"; } >"$tmp/build.log" 2>&1; then
  tail -30 "$tmp/build.log"
  echo "FAIL: the release build"
  exit 1
fi
if ! (cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
set -- "$tmp"/out/quillpod_1.00_*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || { ls -l "$tmp/out"; echo "FAIL: no single .deb"; exit 1; }
deb=$1

# --fail-on error,warning: any error or warning fails; info and pedantic
# notes are printed for the reader.
if ! lintian --fail-on error,warning --display-info "$deb" >"$tmp/lintian.log" 2>&1; then
  cat "$tmp/lintian.log"
  fail "lintian reports errors or warnings"
fi
if grep -q '^[EW]:' "$tmp/lintian.log"; then
  cat "$tmp/lintian.log"
  fail "lintian reports errors or warnings"
fi

dpkg-deb -c "$deb" >"$tmp/contents"
for path in ./usr/share/doc/quillpod/copyright \
  ./usr/share/doc/quillpod/changelog.gz \
  ./usr/share/man/man1/quillpod.1.gz ./usr/share/man/man1/quillpod-view.1.gz; do
  grep -q " $path\$" "$tmp/contents" || fail "the package lacks $path"
done
dpkg-deb -x "$deb" "$tmp/root"
for program in quillpod quillpod-view; do
  bin=$tmp/root/usr/bin/$program
  readelf -h "$bin" | grep -q 'Type: *DYN' || fail "$program is not PIE"
  readelf -d "$bin" | grep -q 'BIND_NOW' || fail "$program lacks -z now"
  readelf -l "$bin" | grep -q 'GNU_RELRO' || fail "$program lacks -z relro"
  readelf -S "$bin" | grep -q '\.symtab' && fail "$program is not stripped"
  readelf -S "$bin" | grep -q '\.debug_' && fail "$program keeps debug sections"
  readelf -W --dyn-syms "$bin" | grep -q '__stack_chk_fail' ||
    fail "$program has no stack protector"
done
# quillpod-view calls no function glibc fortifies (lintian notes it as
# information only); quillpod does.
readelf -W --dyn-syms "$tmp/root/usr/bin/quillpod" | grep -q ' __[a-z_]*_chk@' ||
  fail "quillpod calls no fortified function"
# gzip -9n: no file name and no time stamp in the header (bytes 4-7).
for page in quillpod quillpod-view; do
  gz=$tmp/root/usr/share/man/man1/$page.1.gz
  [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000 ] ||
    fail "$page.1.gz keeps a name or time stamp"
done
gzip -dc "$tmp/root/usr/share/man/man1/quillpod.1.gz" | grep -q '/usr/share/doc/quillpod/README.md' ||
  fail "the packed manual does not name /usr/share/doc/quillpod"
# The rights line of the program is the licence's.
grep -q "^Copyright (C) 2026 The Quillpod Authors\$" "$source/LICENSE" ||
  fail "LICENSE lacks the copyright line"
"$tmp/root/usr/bin/quillpod" --version >/dev/null || fail "the packed quillpod does not run"

[ "$status" -ne 0 ] || echo "PASS: lintian has no error or warning for $(basename "$deb")"
exit "$status"
