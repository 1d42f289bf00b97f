# Sourced by the packaging tests: a scratch directory in $tmp, removed at
# exit, and fail() to report a check without stopping.  Every install from
# the build directory rewrites its install_manifest.txt, so what a user's
# own install left there is put back at exit.
#
# usage: scratch_name=NAME scratch_build=BUILD_DIR; . scratch.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillpod-$scratch_name.XXXXXX")
manifest=$scratch_build/install_manifest.txt
if [ -e "$manifest" ]; then cp -p "$manifest" "$tmp/manifest.saved"; fi
cleanup() {
  if [ -e "$tmp/manifest.saved" ]; then
    cp -p "$tmp/manifest.saved" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

status=0
fail() {
  echo "FAIL: $*"
  status=1
}
