#!/bin/sh
# cpack -G DEB makes quillpod_1.00_<arch>.deb with the program, the man page
# and correct metadata.  The package goes to a temporary directory, never
# into the build directory.
#
# usage: deb_test.sh CPACK BUILD_DIR
# Exits 77 (skipped) when dpkg-deb or dpkg-shlibdeps is not installed.
set -eu
cpack=$1
build=$2

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

scratch_name=deb scratch_build=$build
. "$(dirname "$0")/scratch.sh"

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" \
  >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
set -- "$tmp"/out/quillpod_1.00_*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  cat "$tmp/cpack.log"
  ls -l "$tmp/out"
  echo "FAIL: cpack made no single quillpod_1.00_<arch>.deb"
  exit 1
fi
deb=$1
echo "made $(basename "$deb")"

dpkg-deb -c "$deb" >"$tmp/contents"
for path in ./usr/bin/quillpod ./usr/share/man/man1/quillpod.1.gz \
  ./usr/bin/quillpod-view ./usr/share/man/man1/quillpod-view.1.gz \
  ./usr/share/doc/quillpod/README.md \
  ./usr/share/doc/quillpod/QUILLPOD.CFG.example \
  ./usr/share/doc/quillpod/cp437_fallbacks.txt; do
  grep -q " $path\$" "$tmp/contents" || fail "the package lacks $path"
done
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/quillpod$' "$tmp/contents" ||
  fail "./usr/bin/quillpod is not an executable owned by root"
if grep '^d' "$tmp/contents" | grep -qv '^drwxr-xr-x root/root '; then
  fail "directories in the package are not 0755 root/root"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillpod ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.00 ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ -n "$(field Section)" ] || fail "no Section"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture: $(field Architecture)"
depends=$(field Depends)
case "$depends" in
  *libstdc++6* | *libc6*) ;;
  *) fail "Depends does not name the C++ runtime: [$depends]" ;;
esac

# The packed program runs.
dpkg-deb -x "$deb" "$tmp/root"
version=$("$tmp/root/usr/bin/quillpod" --version) || fail "packed quillpod --version fails"
[ "$version" = "quillpod 1.00" ] || fail "packed quillpod --version prints [$version]"

if [ "$status" -eq 0 ]; then
  dpkg-deb -f "$deb" Package Version Maintainer Section Depends
  echo "PASS: $(basename "$deb")"
fi
exit "$status"
