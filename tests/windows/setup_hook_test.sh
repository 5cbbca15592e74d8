#!/usr/bin/env bash
# A setup hook that throws, under Wine: the process reports the failed setup
# on standard error, alone, and ends with status 101, as for a hook that
# fails.
# Usage: with_display.sh setup_hook_test.sh WINE PROBE_EXE   (WINEPREFIX set)
set -euo pipefail
wine=$1
probe=$2
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
timeout 120 "$wine" "$probe" >"$work/out" 2>"$work/err" || status=$?
expected="Failed to setup app: error encountered during setup hook: the setup hook ended with an exception"
failures=0
[ "$status" -eq 101 ] || { echo "FAIL: exit status $status, expected 101"; failures=1; }
[ ! -s "$work/out" ] || { echo "FAIL: standard output: $(cat "$work/out")"; failures=1; }
[ "$(tr -d '\r' <"$work/err")" = "$expected" ] ||
  { echo "FAIL: standard error is not the report alone: $(cat "$work/err")"; failures=1; }
[ "$failures" -eq 0 ] && echo "a throwing setup hook: reported, status 101"
exit "$failures"
