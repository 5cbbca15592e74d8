#!/usr/bin/env bash
# Builds the Windows installers (the windows preset: velmora.exe, then
# velmora-<version>-x64.exe and velmora-<version>.msi) and copies them to
# build/packages/. Signing: see README ("Signing the Windows files").
set -euo pipefail
cd "$(dirname "$0")/../.."
# Every date in the installers is the source's last commit, unless
# SOURCE_DATE_EPOCH says otherwise (docs/reproducible-builds.md).
SOURCE_DATE_EPOCH=$(bash scripts/source_date_epoch.sh)
export SOURCE_DATE_EPOCH
cmake --preset windows >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
# Made again each time, with this SOURCE_DATE_EPOCH.
rm -f "build/windows/packages/velmora-$version-x64.exe" "build/windows/packages/velmora-$version.msi"
cmake --build --preset windows --target velmora_installers -j "$(nproc)"
mkdir -p build/packages
for f in "velmora-$version-x64.exe" "velmora-$version.msi"; do
  cp "build/windows/packages/$f" build/packages/
  echo "build/packages/$f ($(stat -c %s "build/packages/$f") bytes)"
done
