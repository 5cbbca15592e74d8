#!/usr/bin/env bash
# Builds everything and runs every test: unit and conformance tests under
# ASan/UBSan, end-to-end tests of the shipped client on the real engine, and
# the Windows executable's checks under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test

jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs" -LE 'e2e|windows'

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --test-dir build/release --output-on-failure -L e2e

if [ -f cmake/mingw-w64-x86_64.cmake ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  ctest --test-dir build/windows --output-on-failure -L windows
fi
