#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, from Debian's
# packages. Safe to run again. Runs as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
  juce-modules-source-data          # Steinberg's VST3 SDK interfaces
  libfftw3-dev                      # FFTs for the convolution engines
  libsndfile1-dev                   # WAV in and out in the command-line host
  libcairo2-dev libfreetype-dev libharfbuzz-dev librsvg2-dev fonts-roboto-unhinted
  libx11-dev libxext-dev            # the editor window
  libcurl4-openssl-dev              # the update check
  libgtest-dev                      # the tests
  libzita-convolver-dev             # reference in the convolver benchmark only
  clang libclang-rt-14-dev          # fuzz targets
  xvfb xauth                        # editor tests on a virtual display
  openssl                           # the TLS test server and its certificate
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
