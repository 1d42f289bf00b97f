#!/bin/sh
# cmake --install into a temporary prefix installs the program, its man page
# and its documents, and the installed program makes a newsletter.
#
# usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -eu
cmake=$1
build=$2
source=$3

scratch_name=install scratch_build=$build
. "$(dirname "$0")/scratch.sh"

prefix=$tmp/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install $build --prefix $prefix"
  exit 1
fi

bin=$prefix/bin/quillpod
[ -x "$bin" ] || fail "bin/quillpod is not installed"
[ -x "$prefix/bin/quillpod-view" ] || fail "bin/quillpod-view is not installed"
for pair in README.md:share/doc/quillpod/README.md \
  packaging/copyright:share/doc/quillpod/copyright \
  doc/QUILLPOD.CFG.example:share/doc/quillpod/QUILLPOD.CFG.example \
  src/text/cp437_fallbacks.txt:share/doc/quillpod/cp437_fallbacks.txt; do
  from=${pair%%:*}
  to=${pair#*:}
  if [ ! -f "$prefix/$to" ]; then
    fail "$to is not installed"
  elif ! cmp -s "$source/$from" "$prefix/$to"; then
    fail "$to differs from $from"
  fi
done
# The manual pages, gzip compressed, name the documents' directory of this
# prefix; otherwise they are the pages as written.
for page in quillpod.1 quillpod-view.1; do
  gz=$prefix/share/man/man1/$page.gz
  if [ ! -f "$gz" ]; then
    fail "share/man/man1/$page.gz is not installed"
  elif ! gzip -dc "$gz" >"$tmp/$page"; then
    fail "share/man/man1/$page.gz is no gzip file"
  else
    sed "s|/usr/share/doc/quillpod|$prefix/share/doc/quillpod|g" \
      "$source/doc/$page" | cmp -s - "$tmp/$page" ||
      fail "share/man/man1/$page.gz is not doc/$page for the prefix $prefix"
    grep -q "$prefix/share/doc/quillpod/README.md" "$tmp/$page" ||
      fail "$page does not name the README below $prefix"
  fi
done
gzip -dc "$prefix/share/doc/quillpod/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
  fail "share/doc/quillpod/changelog.gz is not packaging/changelog"
[ "$status" -eq 0 ] || exit 1

# --version: exactly one line, "quillpod 1.00".
if ! "$bin" --version >"$tmp/version" 2>"$tmp/version.err"; then
  fail "quillpod --version exits with an error"
fi
printf 'quillpod 1.00\n' | cmp -s - "$tmp/version" ||
  fail "quillpod --version prints [$(cat "$tmp/version")]"
[ -s "$tmp/version.err" ] && fail "quillpod --version writes to stderr"
if ! "$bin" --help >"$tmp/help" 2>&1; then
  fail "quillpod --help exits with an error"
fi
grep -q '^Usage: quillpod ' "$tmp/help" || fail "quillpod --help shows no usage"

# A small board; the text's lines must come out as "@X0B" lines.
board=$tmp/board
mkdir -p "$board/BOARD/DISPLAY"
printf 'PELGAR=BOARD\r\nBBSID=Test\r\nSYSOP=Op\r\n' >"$board/QUILLPOD.CFG"
printf 'First line of the news.\r\nSecond line, the last.\r\n' >"$board/NEWS.TXT"
rc=0
(cd "$board" && "$bin" NEWS.TXT </dev/null >"$tmp/run.out" 2>&1) || rc=$?
news=$board/BOARD/DISPLAY/BBSNEWS.BBS
if [ "$rc" -ne 0 ]; then
  cat "$tmp/run.out"
  fail "quillpod NEWS.TXT exits with $rc"
elif [ ! -f "$news" ]; then
  fail "no BOARD/DISPLAY/BBSNEWS.BBS"
else
  for line in '@X0BFirst line of the news.' '@X0BSecond line, the last.'; do
    printf '%s\r\n' "$line" >"$tmp/line"
    grep -qxF -f "$tmp/line" "$news" || fail "BBSNEWS.BBS lacks the line $line"
  done
  grep -q 'Test Newsletter' "$news" || fail "BBSNEWS.BBS lacks the board's name"
  [ "$(grep -c '^@X0B' "$news")" -eq 2 ] ||
    fail "BBSNEWS.BBS does not hold exactly two text lines"
fi
[ -e "$board/QUILLPOD.ERR" ] && fail "a successful run wrote QUILLPOD.ERR"

# The installed example configuration works as it stands: its board is
# C:\BOARD, here a lower-case directory on the mapped drive C.
example=$tmp/example
mkdir -p "$example" "$tmp/drive_c/board/display"
cp "$prefix/share/doc/quillpod/QUILLPOD.CFG.example" "$example/QUILLPOD.CFG"
printf 'Hello, callers.\n' >"$example/NEWS.TXT"
rc=0
(cd "$example" &&
  QUILLPOD_DRIVE_C=$tmp/drive_c "$bin" NEWS.TXT </dev/null >"$tmp/example.out" 2>&1) ||
  rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$tmp/example.out"
  [ -e "$example/QUILLPOD.ERR" ] && cat "$example/QUILLPOD.ERR"
  fail "the example QUILLPOD.CFG: quillpod exits with $rc"
elif ! grep -q '@X0BHello, callers\.' "$tmp/drive_c/board/display/BBSNEWS.BBS"; then
  fail "the example QUILLPOD.CFG: no newsletter on drive C"
fi

# --strip installs programs without their symbol tables.
stripped=$tmp/stripped
if ! "$cmake" --install "$build" --prefix "$stripped" --strip >"$tmp/strip.log" 2>&1; then
  cat "$tmp/strip.log"
  fail "cmake --install --strip"
elif command -v readelf >/dev/null 2>&1; then
  for program in quillpod quillpod-view; do
    readelf -S "$stripped/bin/$program" | grep -q '\.symtab' &&
      fail "--strip left the symbol table in $program"
  done
fi

[ "$status" -eq 0 ] && echo "PASS: installed into a temporary prefix"
exit "$status"
