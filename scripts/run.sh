#!/usr/bin/env bash
# Builds the client and starts it. On a machine without a display, or with no
# route to the web application's host, it runs the client under Xvfb against
# the local stand-in of the web application, in an isolated network namespace,
# and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

base_url=$(sed -n 's/^VELMORA_BASE_URL:[A-Z]*=//p' build/release/CMakeCache.txt)
host=$(printf '%s' "${base_url:-https://app.velmora.ru/}" | sed -E 's#^[A-Za-z]+://([^/:]+).*#\1#')
reachable() {
  getent hosts "$host" >/dev/null 2>&1 && timeout 5 bash -c "exec 3<>/dev/tcp/$host/443" 2>/dev/null
}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && reachable; then
  exec build/release/velmora
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then why="there is no display"; else why="$host cannot be reached"; fi
echo "run: $why; starting the client under Xvfb against the local stand-in of $host"
bash scripts/install-deps.sh test
shot="$PWD/build/release/e2e-screenshots/run.png"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
status=0
$SUDO /usr/bin/python3 -B tests/e2e/sandbox.py --work build/release/run-sandbox --screenshot "$shot" \
  -- build/release/velmora || status=$?
echo "run: the client ended with status $status; its window is in $shot"
exit "$status"
