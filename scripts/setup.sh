#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing;
# with the argument `bench`, also those that `make bench` compares against.
# Runs apt-get as root, or through sudo when started by another user.
# `setup.sh fuzz` installs what the fuzz targets need instead: clang and
# libFuzzer (make fuzz). `setup.sh package` installs what building the Debian
# package needs besides the build's packages: debhelper and lintian (make
# package).
set -euo pipefail

# Qt Charts' CMake package needs Qt's OpenGL one, which qt6-charts-dev does
# not bring.
packages=(cmake make g++ libgtest-dev libbenchmark-dev libedit-dev qt6-base-dev qt6-charts-dev
          libqt6opengl6-dev qt6-svg-dev nlohmann-json3-dev)
# `setup.sh bench`: also the peers and the timer of the whole-program
# benchmarks (never needed by the build or the tests).
if [ "${1:-}" = bench ]; then
  packages+=(lua5.4 luajit hyperfine)
elif [ "${1:-}" = fuzz ]; then
  packages=(cmake make clang-14 libclang-rt-14-dev)
elif [ "${1:-}" = package ]; then
  packages+=(debhelper dpkg-dev lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
