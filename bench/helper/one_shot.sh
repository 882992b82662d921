#!/usr/bin/env bash
# Whole-process time of one-shot subcommands (scene loading included) against the floor, a bare
# C++ program that prints one line through the standard library, measured in the same run.
# Usage: bench/helper/one_shot.sh [build dir]   (needs hyperfine)
set -euo pipefail
build=${1:-build}
helper=$build/bin/orvel-mac-helper
floor=$build/bin/bench-trivial-program
for program in "$helper" "$floor"; do
  [ -x "$program" ] || { echo "build first: cmake --build $build --target orvel-mac-helper bench-trivial-program" >&2; exit 1; }
done
table=$(mktemp)
trap 'rm -f "$table"' EXIT
hyperfine --warmup 20 --runs 300 -N --style basic \
  -n floor "$floor" \
  -n sky-probe "$helper sky-probe" \
  -n front-window "$helper front-window 0" \
  -n apps-info "$helper apps-info com.apple.Safari com.apple.TextEdit com.apple.Preview" \
  --export-markdown "$table" >/dev/null
cat "$table"
