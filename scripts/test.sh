#!/usr/bin/env bash
# Builds everything and runs every test: unit and conformance tests under
# ASan/UBSan, end-to-end tests of the shipped client on the real engine, the
# Debian package and its checks, and the Windows executable's checks under
# Wine. Every suite runs even when an earlier one fails; the exit status says
# whether all passed. Each stage prints its time, and the last line counts
# passed, failed and skipped tests over all suites.
#
# A skipped test is not a passed one. Under CI (the CI variable set) as root
# the machine can run every test, so there a skip counts as a failure: a
# missing tool or a sandbox that cannot be made shows red.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
logs=$(mktemp -d)
windows_build=
# A run that stops early ends the Windows build begun beside it (below).
trap '[ -z "$windows_build" ] || kill -- -"$windows_build" 2>/dev/null || true; rm -rf "$logs"' EXIT
status=0
stage_times=()

# took NAME START: prints how long the stage NAME took since START ($SECONDS).
took() {
  local seconds=$((SECONDS - $2))
  echo "== $1: ${seconds} s"
  stage_times+=("$1 ${seconds} s")
}

t=$SECONDS
bash scripts/install-deps.sh build test package
took "dependencies" "$t"

# build PRESET: configures and builds a preset.
build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

# suite NAME PRESET CTEST-ARGS...: builds a preset and runs its tests.
suite() {
  local name=$1 preset=$2 t=$SECONDS
  shift 2
  echo "== $name: build ($preset)"
  build "$preset"
  took "$name: build" "$t"
  run_tests "$name" "$preset" "$@"
}

# run_tests NAME PRESET CTEST-ARGS...
run_tests() {
  local name=$1 preset=$2 t=$SECONDS
  shift 2
  echo "== $name: test"
  ctest --test-dir "build/$preset" --output-on-failure "$@" 2>&1 | tee "$logs/$name.log" \
    || status=1
  took "$name: test" "$t"
}

# The Windows build and then its checks need nothing from the other suites.
# They run beside them at the lowest priority, so they take mostly the time
# the others leave a core idle (a link, a test waiting on the client). In a
# session of its own, so that a run that stops early can end it whole; the
# kernel schedules such a session as one group, whose priority is lowered
# too. The Windows checks run four at a time, each in a Wine prefix of its
# own: a little sooner done than two at a time.
windows_start=$(date +%s)
setsid nice -n 19 bash -c "echo 19 2>/dev/null >/proc/self/autogroup; $(declare -f build); jobs=$jobs
                           build windows >'$logs/windows-build.out' 2>&1; status=\$?
                           date +%s >'$logs/windows-build.end'; [ \$status -eq 0 ] || exit \$status
                           ctest --test-dir build/windows --output-on-failure -j $((2 * jobs)) -L windows \
                             >'$logs/windows.log' 2>&1; status=\$?
                           date +%s >'$logs/windows-test.end'; exit \$status" &
windows_build=$!

suite "unit and conformance" debug -j "$jobs" -LE 'e2e|package|windows'
# The package's checks share the release build and mostly wait (on cpack,
# apt, the packaged client), so they run in one pool with the end-to-end
# programs, the longest first (CTest COST).
suite "end-to-end and package" release -j "$jobs" -L 'e2e|package'

t=$SECONDS
echo "== windows: build (windows) and test, begun beside the suites above"
# Nothing else of this run is left to spare: its priority back to the usual.
echo 0 2>/dev/null >"/proc/$windows_build/autogroup" || true
renice -n 0 -g "$windows_build" >/dev/null 2>&1 || true
windows_status=0
wait "$windows_build" || windows_status=$?
windows_build=
cat "$logs/windows-build.out"
[ -e "$logs/windows-test.end" ] || { echo "the Windows build failed"; exit 1; }
cat "$logs/windows.log"
[ "$windows_status" -eq 0 ] || status=1
windows_built=$(cat "$logs/windows-build.end")
echo "== windows: build: $((windows_built - windows_start)) s, test: $(($(cat "$logs/windows-test.end") - windows_built)) s," \
  "begun beside the others; $((SECONDS - t)) s waited for after them"
stage_times+=("windows: build and test $((SECONDS - t)) s waited for")

# Under CI as root nothing the machine can run may be skipped.
strict=
case "${CI:-}" in
  "" | false | 0) ;;
  *) [ "$(id -u)" -ne 0 ] || strict=1 ;;
esac

# One closing line over all suites. CTest counts a skipped test among the
# passed ones ("100% tests passed"); its list of tests that did not run names
# them, as "(Skipped)" (in the total) or "(Disabled)" (not in it).
passed=0 failed=0 skipped=0
for log in "$logs"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  [ -n "$line" ] || { echo "no test results in $(basename "$log" .log)"; status=1; continue; }
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  f=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  not_run=$(sed -n '/^The following tests did not run:/,/^$/p' "$log")
  s=$(grep -cE '\(Skipped\)$' <<<"$not_run" || true)
  d=$(grep -cE '\(Disabled\)$' <<<"$not_run" || true)
  if [ $((s + d)) -gt 0 ]; then
    sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \((Skipped|Disabled)\)$/skipped: \1/p' <<<"$not_run"
  fi
  if [ -n "$strict" ] && [ $((s + d)) -gt 0 ]; then
    echo "under CI as root every test can run: the skipped ones above count as failed"
    f=$((f + s + d)); total=$((total + d)); s=0; d=0
  fi
  passed=$((passed + total - f - s)); failed=$((failed + f)); skipped=$((skipped + s + d))
done
[ "$failed" -eq 0 ] || status=1
echo "stage times: $(IFS=,; echo "${stage_times[*]}" | sed 's/,/, /g'); in all $SECONDS s"
echo "total: $passed passed, $failed failed, $skipped skipped"
exit "$status"
