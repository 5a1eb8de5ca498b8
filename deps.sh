#!/usr/bin/env bash
# Installs every Debian package the emulator needs to build, run and test.
# Quick and silent when everything is already there. Runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git dpkg-dev python3 clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the JSON benchmark's yardstick (headers only, never linked into the emulator)
  rapidjson-dev
  # the stock 64-bit Lua compiler, whose chunks the tests see our 32-bit runtime refuse
  lua5.3
  # desktop host and firmware libraries
  qt6-base-dev qt6-serialport-dev libgl-dev
  libfreetype-dev libagg-dev liblodepng-dev libjpeg-dev libsdl2-dev
  liblitehtml-dev libgumbo-dev
  # font sources embedded at build time, icon font generator
  fonts-roboto-unhinted fonts-noto-core fonts-wqy-microhei python3-fontforge
  # character data behind the kana and pinyin tables of the text entry forms
  unicode-data
  # the spoken-word fixtures of the voice-command tests
  espeak-ng sox
  # headless window tests and the emulator on machines without a display
  xvfb xauth libxcb1-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
