#!/bin/sh
# A machine without GoogleTest still builds the programs: a fresh build with
# GoogleTest hidden configures without the tests, builds quillpod and makes
# the example board's newsletter.  The example is run in a copy, so the
# source tree stays as it is.
#
# usage: without_gtest_test.sh CMAKE SOURCE_DIR
set -eu
cmake=$1
source=$2

# No install from a build directory here: no manifest to keep.
scratch_name=without-gtest scratch_build=/nonexistent
. "$(dirname "$0")/scratch.sh"

if ! "$cmake" -S "$source" -B "$tmp/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE \
  >"$tmp/configure.log" 2>&1; then
  cat "$tmp/configure.log"
  echo "FAIL: configuring without GoogleTest"
  exit 1
fi
grep -q "GoogleTest not found: building the programs only" "$tmp/configure.log" ||
  fail "configuring without GoogleTest does not say how to get the tests"
[ "$(grep -c "GoogleTest" "$tmp/configure.log")" -eq 1 ] ||
  fail "configuring without GoogleTest says more than one line about it"
if ! "$cmake" --build "$tmp/build" -j"$build_jobs" >"$tmp/build.log" 2>&1; then
  tail -30 "$tmp/build.log"
  echo "FAIL: building without GoogleTest"
  exit 1
fi
[ ! -e "$tmp/build/tests" ] || fail "the tests were configured without GoogleTest"

cp -R "$source/example" "$tmp/example"
rm -f "$tmp/example/BOARD/DISPLAY/BBSNEWS.BBS" "$tmp/example/QUILLPOD.ERR"
code=0
(cd "$tmp/example" && TZ=UTC "$tmp/build/quillpod" NEWS.TXT >"$tmp/run.log" 2>&1) || code=$?
[ "$code" -eq 0 ] || { cat "$tmp/run.log"; fail "the example run ends with $code"; }
news=$tmp/example/BOARD/DISPLAY/BBSNEWS.BBS
[ -s "$news" ] || fail "the example run wrote no BOARD/DISPLAY/BBSNEWS.BBS"
# Every line of the text is in the newsletter after its colour code.
while IFS= read -r line || [ -n "$line" ]; do
  grep -qF "@X0B$line" "$news" || fail "the newsletter lacks the line [$line]"
done <"$source/example/NEWS.TXT"
[ ! -e "$tmp/example/QUILLPOD.ERR" ] || fail "the example run logged an error"

[ "$status" -ne 0 ] || echo "PASS: built and ran the example without GoogleTest"
exit "$status"
