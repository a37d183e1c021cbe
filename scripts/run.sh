#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer. Arguments go to the viewer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
exec "${ZV_BUILD_DIR:-$here/build}/zentavue" "$@"
