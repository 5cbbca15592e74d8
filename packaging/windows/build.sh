#!/usr/bin/env bash
# Builds the Windows installers (the windows preset: velmora.exe, then
# velmora-<version>-x64.exe and velmora-<version>.msi) and copies them to
# build/packages/. Signing: see README ("Signing the Windows files").
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target velmora_installers -j "$(nproc)"
mkdir -p build/packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
for f in "velmora-$version-x64.exe" "velmora-$version.msi"; do
  cp "build/windows/packages/$f" build/packages/
  echo "build/packages/$f ($(stat -c %s "build/packages/$f") bytes)"
done
