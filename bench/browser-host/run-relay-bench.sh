#!/usr/bin/env bash
# Relay throughput of orvel-browser-host against socat (-b 1048580) moving the
# same frames between the same kind of pipes and Unix-domain socket, in both
# directions, for 1 MiB and 100-byte frames. Prints MB/s, frames/s and the
# ratio to socat (above 1 means faster than socat).
#
#   bench/browser-host/run-relay-bench.sh [ROUNDS [ONLY]]
#
# ROUNDS (default 5) rounds per case, of which the fastest counts; ONLY picks the
# cases whose label contains it, e.g. "100-byte frames app->browser".
# ORVEL_BUILD_DIR chooses the build directory (default build).
set -euo pipefail
cd "$(dirname "$0")/../.."

socat=$(command -v socat) || { echo "socat is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
build=${ORVEL_BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvel-browser-host browser-host-relay-bench >/dev/null

exec "$build/bin/browser-host-relay-bench" "$build/bin/orvel-browser-host" "$socat" "$@"
