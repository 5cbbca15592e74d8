#!/usr/bin/env bash
# make_deb.sh BUILD-DIR OUT-DIR DEB-NAME: builds the package from the build
# folder with CPack into OUT-DIR and extracts it into OUT-DIR/root.
set -euo pipefail
build=$1 out=$2 deb=$3
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
test -f "$out/$deb" || { echo "make_deb: $out/$deb was not made" >&2; exit 1; }
dpkg-deb -x "$out/$deb" "$out/root"
dpkg-deb --info "$out/$deb"
