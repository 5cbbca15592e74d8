#!/usr/bin/env bash
# The start-failure dialog as a user sees it: the window tests' case of a web
# view the runtime refuses, with the dialog left open (VELMORA_DIALOG_BY_HAND)
# until this script has found the window titled "Error", saved a screenshot
# and pressed Return. The case then checks the failure the start ends with.
# Usage: with_display.sh start_failure_test.sh WINE TESTS_EXE SCREENSHOT_DIR   (WINEPREFIX set)
set -euo pipefail
wine=$1
tests=$2
shots=$3
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
: "${DISPLAY:?run it through with_display.sh, which gives it a display of its own}"
mkdir -p "$shots"
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT

VELMORA_DIALOG_BY_HAND=1 "$wine" "$tests" --gtest_filter='Table/FailedStart.*/web_view_refused' &
pid=$!
dialog=$(timeout 180 xdotool search --sync --name '^Error$' 2>/dev/null | head -n1) || true
if [ -z "$dialog" ]; then
  echo "FAIL: no window titled \"Error\" appeared"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
sleep 1  # let it paint before the screenshot
import -window "$dialog" "$shots/start-failure.png"
xdotool windowfocus --sync "$dialog" key Return
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the case failed (status $status)"; exit 1; }
echo "start-failure dialog: as expected (screenshot $shots/start-failure.png)"
