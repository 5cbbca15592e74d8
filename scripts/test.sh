#!/usr/bin/env bash
# Builds everything and runs every test: unit and conformance tests under
# ASan/UBSan, end-to-end tests of the shipped client on the real engine, the
# Debian package and its checks, and the Windows executable's checks under
# Wine. Every suite runs even when an earlier one fails; the exit status says
# whether all passed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test package

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0

# suite NAME PRESET CTEST-ARGS...: builds a preset and runs its tests.
suite() {
  local name=$1 preset=$2
  shift 2
  echo "== $name: build ($preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $name: test"
  ctest --test-dir "build/$preset" --output-on-failure "$@" 2>&1 | tee "$logs/$name.log" \
    || status=1
}

suite "unit and conformance" debug -j "$jobs" -LE 'e2e|package|windows'
suite "end-to-end" release -L e2e
suite "package" release -L package
suite "windows" windows -L windows

# One closing line over all suites.
passed=0 failed=0
for log in "$logs"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  [ -n "$line" ] || { status=1; continue; }
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  f=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - f)); failed=$((failed + f))
done
echo "total: $passed passed, $failed failed"
exit "$status"
