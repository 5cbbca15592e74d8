#!/usr/bin/env bash
# Builds every package into build/packages/. Their checks run in the test
# command (ctest -L package in the release build).
set -euo pipefail
cd "$(dirname "$0")/.."
# (the cross toolchain for the Windows build is in the test group)
bash scripts/install-deps.sh build test package
out=$PWD/build/packages
# Every date in the packages is the source's last commit, unless
# SOURCE_DATE_EPOCH says otherwise: two builds of one commit give the same
# bytes (docs/reproducible-builds.md).
SOURCE_DATE_EPOCH=$(bash scripts/source_date_epoch.sh)
export SOURCE_DATE_EPOCH
mkdir -p "$out"

# Linux: the Debian package, from the release build (prefix /usr, Debian's
# hardening flags; packaging/linux/).
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
cpack --config build/release/CPackConfig.cmake -B "$out"
rm -rf "$out/_CPack_Packages"

# Windows: the installer and the MSI, from the windows preset, into the same folder.
bash packaging/windows/build.sh

echo "packages in $out:"
ls -l "$out"
