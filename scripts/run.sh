#!/usr/bin/env bash
# Builds the client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ ! -x build/release/velmora ]; then
  echo "The Linux client is not built yet in this tree." >&2
  exit 1
fi
exec build/release/velmora
