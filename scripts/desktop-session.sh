#!/usr/bin/env bash
# A headless Linux desktop for the tests and demos of the Linux backend: Xvfb (1920 x 1080, no
# TCP), the Openbox window manager (EWMH), a session bus, and the accessibility bus with
# accessibility turned on, so that GTK and Chromium build their accessibility trees.
#
#   scripts/desktop-session.sh -- COMMAND [ARG...]   runs the command inside the session, then
#                                                    stops the session; exits with its status
#   scripts/desktop-session.sh                       prints the environment to use (shell exports)
#                                                    and keeps the session until stdin closes or
#                                                    the script is stopped
#
# On exit it stops what it started, and only that: the process ids it recorded (and their children).
set -euo pipefail

started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do
    # Children first (the accessibility bus launcher runs its own bus daemon and registry).
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${workdir:-}" ] && rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

workdir=$(mktemp -d /tmp/orvel-desktop.XXXXXX)

# Xvfb picks a free display number itself and writes it once it accepts connections, so that
# sessions started at the same moment never share one and nothing connects too early. It never
# resets: by default an X server starts afresh whenever its last client leaves, refusing
# connections meanwhile and forgetting the root window's properties (a short-lived client such as
# xprop, run before the window manager connects, made Openbox fail to start now and then).
Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp +extension Composite +extension RANDR \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
started+=($!)
for _ in $(seq 200); do [ -s "$workdir/display" ] && break; sleep 0.05; done
display=$(tr -dc 0-9 <"$workdir/display")
[ -n "$display" ] || { echo "desktop-session: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

dbus-daemon --session --nofork --nopidfile --address="unix:path=$workdir/bus" >"$workdir/dbus.log" 2>&1 &
started+=($!)
for _ in $(seq 100); do [ -S "$workdir/bus" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/bus"
# Programs asked about accessibility before the bus answers (Chromium at start) read this too.
export ACCESSIBILITY_ENABLED=1
export NO_AT_BRIDGE=0
export GTK_A11Y=atspi
export XDG_RUNTIME_DIR="$workdir"
# Settings live in memory for the session: nothing left in the user's dconf database by an earlier
# run (Mousepad's "restore the session after a crash" once a test ended it) changes what starts.
export GSETTINGS_BACKEND=memory

openbox >"$workdir/openbox.log" 2>&1 &
started+=($!)

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$workdir/a11y.log" 2>&1 &
started+=($!)
enabled=""
for _ in $(seq 100); do
  if dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
       string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1; then
    enabled=yes
    break
  fi
  sleep 0.05
done
[ -n "$enabled" ] || { echo "desktop-session: the accessibility bus did not start" >&2; exit 1; }
# Openbox owns the root window once it sets _NET_SUPPORTING_WM_CHECK; wait for it.
managed=""
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { managed=yes; break; }
  sleep 0.05
done
[ -n "$managed" ] || { echo "desktop-session: Openbox did not start" >&2; cat "$workdir/openbox.log" >&2; exit 1; }

if [ "${1:-}" = "--" ]; then
  shift
  set +e
  "$@"
  status=$?
  exit $status
fi

printf 'export DISPLAY=%q\n' "$DISPLAY"
printf 'export DBUS_SESSION_BUS_ADDRESS=%q\n' "$DBUS_SESSION_BUS_ADDRESS"
printf 'export ACCESSIBILITY_ENABLED=1 NO_AT_BRIDGE=0 GTK_A11Y=atspi GSETTINGS_BACKEND=memory XDG_RUNTIME_DIR=%q\n' \
  "$XDG_RUNTIME_DIR"
# Keeps the session until standard input closes.
cat >/dev/null || true
