#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, once.
# Safe to run again: packages already present are not touched.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev libsuitesparse-dev
  libgl1 libglx-mesa0 libgl1-mesa-dri libegl1 libegl-mesa0
  xvfb xauth x11-utils x11-apps xdotool openbox imagemagick time
  clang libclang-rt-14-dev
  nlohmann-json3-dev librsvg2-bin libxml2-utils jq hyperfine python3-numpy python3-scipy
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run this script as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
