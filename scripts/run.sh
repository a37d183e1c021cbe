#!/usr/bin/env bash
# Installs what the viewer lacks, builds the viewer alone (no test programs),
# and starts it. Arguments go to the viewer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" viewer
bash "$here/scripts/build.sh" --target zentavue
exec "${ZV_BUILD_DIR:-$here/build}/zentavue" "$@"
