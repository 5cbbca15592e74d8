#!/usr/bin/env bash
# A failed start's dialog as a user sees it: a window tests' case (by default
# a web view the runtime refuses) with the dialog left open
# (VELMORA_DIALOG_BY_HAND) until this script has found the window titled
# "Error", saved a screenshot and pressed Return. The case then checks the
# failure the start ends with.
# Usage: with_display.sh start_failure_test.sh WINE TESTS_EXE SCREENSHOT_DIR [CASE_FILTER SCREENSHOT_NAME]
#        (WINEPREFIX set)
set -euo pipefail
wine=$1
tests=$2
shots=$3
filter=${4:-Table/FailedStart.*/web_view_refused}
name=${5:-start-failure}
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
: "${DISPLAY:?run it through with_display.sh, which gives it a display of its own}"
mkdir -p "$shots"
. "$(dirname "$0")/x_lib.sh"
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT

VELMORA_DIALOG_BY_HAND=1 "$wine" "$tests" --gtest_filter="$filter" &
pid=$!
dialog=$(wait_window '^Error$' 180)
if [ -z "$dialog" ]; then
  echo "FAIL: no window titled \"Error\" appeared"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
sleep 1  # let it paint before the screenshot
import -window "$dialog" "$shots/$name.png"
xdotool windowfocus --sync "$dialog" key Return
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the case failed (status $status)"; exit 1; }
echo "$name dialog: as expected (screenshot $shots/$name.png)"
