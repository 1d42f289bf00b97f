#!/bin/sh
# Every quoted #include in src/ stays within the parts its folder may use,
# so that no lower part ever depends on a higher one:
#
#   program     the program's texts, failures  uses nothing else
#   text        code page 437, UTF-8           program
#   host        every system call              program, text
#   dos         DOS names, errors, channels    program, text, host
#   display     the display file as a format,  program, text
#               its codes and screen rules
#   console     the screen's devices and       program, text, host, display
#               console operations
#   config      QUILLPOD.CFG                   program, text, host, dos
#   newsletter  BBSNEWS.BBS                    program, text, host, dos,
#                                              config, display
#   failure     the log and failure paths      program, text, host, dos,
#                                              display, console, config
#   app         quillpod's run                 everything but view
#   view        quillpod-view                  program, text, host,
#                                              display, console
#
# A folder always uses itself.  Tests beside a unit (*_test.cc) may also
# include GoogleTest and the shared test support (tests/support).
#
# usage: include_layers_test.sh SOURCE_ROOT   (the folder that holds src/)
set -eu
root=$1

allowed() {
  case $1 in
    program) echo "program" ;;
    text) echo "program text" ;;
    host) echo "program text host" ;;
    dos) echo "program text host dos" ;;
    display) echo "program text display" ;;
    console) echo "program text host display console" ;;
    config) echo "program text host dos config" ;;
    newsletter) echo "program text host dos config display newsletter" ;;
    failure) echo "program text host dos display console config failure" ;;
    app) echo "program text host dos display console config newsletter failure app" ;;
    view) echo "program text host display console view" ;;
    *) return 1 ;;
  esac
}

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

files=$(cd "$root" && find src -type f \( -name '*.h' -o -name '*.cc' \) | sort)
[ -n "$files" ] || fail "no sources under $root/src"

for file in $files; do
  part=${file#src/}
  part=${part%%/*}
  if ! uses=$(allowed "$part"); then
    fail "$file: src/$part is not a part of the layout"
    continue
  fi
  case $file in
    *_test.cc) uses="$uses support gtest gmock" ;;
  esac
  # The target of every quoted include.
  includes=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' \
    "$root/$file")
  for target in $includes; do
    case $target in
      */*) used=${target%%/*} ;;
      *) used="" ;;
    esac
    ok=no
    for u in $uses; do
      [ "$used" = "$u" ] && ok=yes
    done
    [ $ok = yes ] || fail "$file includes \"$target\": src/$part may use only: $uses"
  done
done

[ $status -eq 0 ] && echo "every include keeps to its layer"
exit $status
