#!/usr/bin/env bash
# Configures and builds into ./build (or $ZV_BUILD_DIR).
#   build.sh [--target NAME] [cmake options...]
# Without --target everything is built: the viewer and every test program.
# ZV_JOBS sets the number of parallel compile jobs (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZV_BUILD_DIR:-$here/build}
target=()
if [[ "${1:-}" == --target ]]; then
  target=(--target "${2:?--target needs a name}")
  shift 2
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ZV_BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build" -j"${ZV_JOBS:-$(nproc)}" "${target[@]}"
