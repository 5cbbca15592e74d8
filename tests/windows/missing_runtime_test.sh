#!/usr/bin/env bash
# Starts the cross-built velmora.exe under Wine and Xvfb, where no web-view
# runtime is installed, and checks what the user and a caller see:
#  - the task dialog titled "Error" appears (a screenshot is saved), and no
#    other window of the program does;
#  - dismissing it with Return ends the process with status 101, nothing on
#    standard output and exactly the setup hook's report on standard error;
#  - the web view's loader was really loaded and asked (Wine's loaddll and
#    registry traces show it looking for an installed runtime);
#  - command-line arguments change nothing;
#  - DLLs come from System32 and the loader from the program's folder alone:
#    with decoys of system DLLs beside the program (copies of the loader,
#    which lack every function asked of them) and Wine told to prefer a
#    native DLL, nothing is loaded from the program's folder but the loader,
#    and the dialog still shows.
# Usage: with_display.sh missing_runtime_test.sh WINE EXE SCREENSHOT_DIR   (WINEPREFIX set)
set -euo pipefail
wine=$1
exe=$2
shots=$3
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$(dirname "$0")/x_lib.sh"
mkdir -p "$shots"
work=$(mktemp -d)

cleanup() {
  # Only what this script started: the processes of its prefix.
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
: "${DISPLAY:?run it through with_display.sh, which gives it a display of its own}"

report_prefix="Failed to setup app: error encountered during setup hook: "
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

run_case() {
  case_name=$1
  shift
  WINEDEBUG=-all,+loaddll,+reg "$wine" "$program" "$@" >"$work/$case_name.out" 2>"$work/$case_name.err" &
  local pid=$!
  local dialog
  dialog=$(wait_window '^Error$' 180)
  if [ -z "$dialog" ]; then
    fail "no window titled \"Error\" appeared"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return
  fi
  sleep 1  # let it paint before the screenshot
  import -window "$dialog" "$shots/missing-runtime-$case_name.png" || fail "screenshot failed"
  if xdotool search --name '^Velmora$' >/dev/null 2>&1; then fail "a window titled Velmora exists"; fi
  xdotool windowfocus --sync "$dialog" key Return
  local status=0
  timeout 60 tail --pid="$pid" -f /dev/null || fail "the process did not end after the dialog was dismissed"
  wait "$pid" || status=$?
  [ "$status" -eq 101 ] || fail "exit status $status, expected 101"
  [ ! -s "$work/$case_name.out" ] || fail "standard output: $(cat "$work/$case_name.out")"
  # Wine's traces go to standard error too; everything else is the program's.
  grep -Ev '^[0-9a-f]{4}:trace:(loaddll|reg):' "$work/$case_name.err" >"$work/$case_name.report" || true
  if [ "$(wc -l <"$work/$case_name.report")" -ne 1 ] ||
     ! grep -q "^${report_prefix}the WebView2 Runtime is not installed (0x80070002" "$work/$case_name.report"; then
    fail "standard error is not the setup hook's report alone: $(cat "$work/$case_name.report")"
  fi
  grep -q 'trace:loaddll:.*WebView2Loader.dll.*: native' "$work/$case_name.err" ||
    fail "WebView2Loader.dll was not loaded"
  grep -q 'trace:reg:.*EdgeUpdate' "$work/$case_name.err" ||
    fail "the loader did not look for an installed runtime"
  # Nothing is loaded from the program's folder but the program and the
  # loader, and the loader from there. Wine's traces double the backslashes.
  # The program is named by a host path or a Windows one (an installed copy).
  local name folder loaded strays
  name=$("$wine" winepath -w "$program" 2>/dev/null | tr -d '\r' | tr '[:upper:]' '[:lower:]')
  folder=${name%\\*}
  loaded=$(sed -n 's/.*trace:loaddll:[a-z_]* Loaded L"\([^"]*\)".*/\1/p' "$work/$case_name.err" | sed 's/\\\\/\\/g' |
           tr '[:upper:]' '[:lower:]' | sort -u)
  strays=$(grep -F "$folder\\" <<<"$loaded" | grep -vxF -e "$folder\\webview2loader.dll" -e "$name" || true)
  [ -z "$strays" ] || fail "DLLs loaded from the program's folder: $strays"
  grep -qxF "$folder\\webview2loader.dll" <<<"$loaded" || fail "the loader was not loaded from the program's folder"
  echo "[$case_name] status $status, report: $(cat "$work/$case_name.report")"
}

program=$exe
run_case plain
run_case with-arguments --help /? "https://elsewhere.example/" --remote-debugging-port=9222
# The program and its loader in a folder of their own, with the decoys.
mkdir "$work/decoys"
host_exe=$("$wine" winepath -u "$exe" 2>/dev/null | tr -d '\r')
cp "$host_exe" "$(dirname "$host_exe")/WebView2Loader.dll" "$work/decoys/"
# Not version.dll: Wine's own user32.dll imports it, so Wine's loader looks
# for it before the program runs at all (Windows' user32.dll does not).
for decoy in comctl32 uxtheme dwmapi; do cp "$(dirname "$host_exe")/WebView2Loader.dll" "$work/decoys/$decoy.dll"; done
program=$work/decoys/$(basename "$host_exe")
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}comctl32,uxtheme,dwmapi=n,b" run_case decoys
cmp -s "$work/plain.report" "$work/with-arguments.report" || {
  case_name=arguments
  fail "arguments changed the report"
}

[ "$failures" -eq 0 ] || exit 1
echo "missing-runtime dialog and start failure: as expected (screenshots in $shots)"
