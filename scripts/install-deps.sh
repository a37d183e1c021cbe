#!/usr/bin/env bash
# Installs, as root on Debian 12, whatever the viewer and its tests need and the
# machine lacks. Packages already present are left alone (no network needed then).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libdcmtk-dev dcmtk
  libopenjp2-7-dev libopenjp2-tools
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  python3-pydicom python3-pil python3-numpy
  clang libclang-rt-14-dev llvm
  xvfb xauth locales
  fonts-liberation poppler-utils
)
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
