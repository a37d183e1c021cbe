#!/usr/bin/env bash
# Installs, as root on Debian 12, what the machine lacks for one of two sets:
#   viewer  what building and running the viewer needs (the default)
#   test    the viewer's set and what the tests need besides: the DICOM and
#           video tools the tests compare against, pydicom's test files, clang
#           for the sanitizer and fuzz builds, Xvfb, fonts and PDF tools.
# Packages already present are left alone (no network needed then).
set -euo pipefail
set_name=${1:-viewer}
viewer=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev libfontconfig-dev
  libdcmtk-dev
  libopenjp2-7-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  breeze-icon-theme libqt6svg6
)
tests=(
  dcmtk libopenjp2-tools ffmpeg
  python3-pydicom python3-pil python3-numpy
  clang libclang-rt-14-dev llvm
  xvfb xauth locales
  fonts-liberation poppler-utils
)
case "$set_name" in
  viewer) packages=("${viewer[@]}") ;;
  test) packages=("${viewer[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [viewer|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
