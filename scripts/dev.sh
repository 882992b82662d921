#!/usr/bin/env bash
# One command for a fresh Debian 12 machine:
#   scripts/dev.sh run    install what is needed, build, and start the helper in serve mode
#                         against the built-in demo desktop (type JSON lines, or pipe them in)
#   scripts/dev.sh test   install what is needed, build, and run every test
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  run|test) ;;
  *) echo "usage: scripts/dev.sh run|test" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
bash scripts/configure.sh build -DORVEL_WERROR=ON
cmake --build build -j"$(nproc)"

if [ "$mode" = run ]; then
  exec build/bin/orvel-mac-helper serve
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
