#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Quick when everything is already there: apt is asked only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  rapidjson-dev liburiparser-dev
  libturbojpeg0-dev libpng-dev libpixman-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  socat hyperfine chromium
  # djpeg, with which CI checks that the guided session's JPEG pictures decode.
  libjpeg-turbo-progs
  # The fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizers' runtimes.
  clang libclang-rt-14-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core
  # The Linux desktop backend, and the headless session and applications its tests read.
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-shm0-dev
  libxcb-xfixes0-dev libxkbcommon-dev libxkbcommon-x11-dev libsystemd-dev libatspi2.0-dev
  xvfb xauth x11-utils openbox dbus dbus-x11 at-spi2-core gtk-3-examples mousepad python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
