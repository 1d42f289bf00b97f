# Sourced by the packaging tests: a scratch directory in $tmp, removed at
# exit, and fail() to report a check without stopping.  Every install from
# the build directory rewrites its install_manifest.txt, so what a user's
# own install left there is put back at exit.  Builds use $build_jobs
# jobs: CMAKE_BUILD_PARALLEL_LEVEL when it is set, else the processors (at
# most 8), the rule every script of the project follows.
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

if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  build_jobs=$CMAKE_BUILD_PARALLEL_LEVEL
else
  build_jobs=$(nproc)
  [ "$build_jobs" -le 8 ] || build_jobs=8
fi

status=0
fail() {
  echo "FAIL: $*"
  status=1
}
