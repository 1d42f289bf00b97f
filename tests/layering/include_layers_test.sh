#!/bin/sh
# Every quoted #include in src/ stays within the parts its folder may use,
# so that no lower part ever depends on a higher one:
#
#   program                              uses nothing else
#   io                                   program
#   console                              program, io
#   config                               program, io
#   newsletter                           program, io, config
#   failure                              program, io, console, config
#   app                                  everything but view
#   view                                 program, io, console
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
    io) echo "program io" ;;
    console) echo "program io console" ;;
    config) echo "program io config" ;;
    newsletter) echo "program io config newsletter" ;;
    failure) echo "program io console config failure" ;;
    app) echo "program io console config newsletter failure app" ;;
    view) echo "program io console view" ;;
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
