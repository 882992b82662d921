#!/usr/bin/env bash
# Makes docs/linux-widget-factory.png: GTK's widget factory on a headless Linux desktop, as the
# assistant sees it through the helper: the look's screenshot with each numbered element's number
# drawn at its point. Run from the project's root after a build: scripts/linux-desktop-picture.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs/linux-widget-factory.png
cmake --build "$build" --target orvel-mac-helper look-picture >/dev/null

bash scripts/desktop-session.sh -- bash -c '
  set -euo pipefail
  gtk3-widget-factory >/dev/null 2>&1 &
  app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    xprop -root _NET_CLIENT_LIST | grep -q "0x" && break
    sleep 0.1
  done
  sleep 1  # the first frame drawn
  printf "%s\n" "{\"id\":1,\"cmd\":\"look\",\"args\":{\"app\":\"Widget Factory\",\"screenshot\":true}}" |
    ORVEL_PLATFORM=linux timeout 60 "$1/bin/orvel-mac-helper" serve | grep "\"id\":1" | "$1/bin/look-picture" "$2"
' _ "$build" "$out"
echo "wrote $out"
