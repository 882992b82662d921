#!/usr/bin/env bash
# Configures a build folder: scripts/configure.sh <folder> [cmake options…]
# Uses Ninja and ccache when they are installed. A folder configured earlier with another
# generator is configured afresh (CMake refuses to switch generators in place).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:?usage: scripts/configure.sh <build folder> [cmake options…]}
shift

generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
if [ -f "$dir/CMakeCache.txt" ] &&
  ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
  echo "$dir was configured with another generator: configuring it afresh" >&2
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi

# ccache sees paths relative to the checkout, so that another checkout of the same sources (a CI
# clone, a second work tree) reuses what this one compiled.
launcher=()
if command -v ccache >/dev/null; then
  launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=true;ccache")
fi
cmake -S . -B "$dir" -G "$generator" "${launcher[@]}" "$@" >/dev/null
