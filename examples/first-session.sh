#!/usr/bin/env bash
# A first session with the helper on the demo desktop: apps, a screen, a look with its screenshot, a
# peek, an act that types and clicks with the overlay shown, and a look afterwards. It prints what
# each answer shows and saves the pictures it gets.
#
#   examples/first-session.sh [pictures folder (default first-session)] [build folder (default build)]
#
# Run it from the project's root after the README's first command has built the program.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-first-session}
build=${2:-build}
if [ ! -x "$build/bin/orvel-mac-helper" ]; then
  echo "first-session: no $build/bin/orvel-mac-helper; build it first with scripts/dev.sh run" >&2
  exit 2
fi
exec python3 examples/first_session.py "$folder" "$build"
