#!/usr/bin/env bash
# Runs a command on a display of its own (Xvfb picks a free number), for
# Windows programs under Wine that make windows.
#   with_display.sh [--screen WIDTHxHEIGHT] COMMAND...   (1920x1200 by default)
set -euo pipefail
screen=1920x1200
if [ "${1:-}" = --screen ]; then screen=$2; shift 2; fi
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 "${screen}x24" -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
"$@"
