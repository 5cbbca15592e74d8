#!/usr/bin/env bash
# reproducible.sh PRESET BUILD-DIR: two builds of one source in two folders
# give the same packages, byte for byte (docs/reproducible-builds.md).
#
# The first build is BUILD-DIR, already made by the test command; its
# packages are made again here with the source's SOURCE_DATE_EPOCH. The
# second is the source tree as it stands (the files git knows, committed or
# not) copied into BUILD-DIR/reproducible/src and built there with the same
# preset, only what the packages hold. Where two files differ, diffoscope
# shows how.
#   release  the Debian package
#   windows  velmora.exe and velmora-update.exe as built, the installer and the MSI
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: reproducible.sh release|windows BUILD-DIR" >&2; exit 2; }
preset=$1
build=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/reproducible
SOURCE_DATE_EPOCH=$(bash "$src/scripts/source_date_epoch.sh")
export SOURCE_DATE_EPOCH
unset VELMORA_SIGN_PKCS12 VELMORA_SIGN_TIMESTAMP_URL

rm -rf "$work"
mkdir -p "$work/a" "$work/b" "$work/src"
(cd "$src" && git ls-files -z --cached --others --exclude-standard |
   tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$work/src"
copy=$work/src/build/$preset

# build_copy TARGET...: the copy built with the preset, only those targets, at
# the lowest priority (the test command runs other tests beside it).
build_copy() {
  (cd "$work/src" && cmake --preset "$preset" >"$work/configure.log" 2>&1 &&
     nice -n 19 cmake --build --preset "$preset" -j "$(nproc)" --target "$@" >"$work/build.log" 2>&1) ||
    { tail -n 40 "$work/configure.log" "$work/build.log" 2>/dev/null; echo "reproducible: the second build failed" >&2; exit 1; }
}

case "$preset" in
  release)
    cpack --config "$build/CPackConfig.cmake" -B "$work/a" >"$work/cpack-a.log" 2>&1 ||
      { cat "$work/cpack-a.log"; exit 1; }
    build_copy velmora_installed velmora_page_guard
    cpack --config "$copy/CPackConfig.cmake" -B "$work/b" >"$work/cpack-b.log" 2>&1 ||
      { cat "$work/cpack-b.log"; exit 1; }
    rm -rf "$work"/[ab]/_CPack_Packages
    ;;
  windows)
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    identifier=$(sed -n 's/^VELMORA_IDENTIFIER:STRING=//p' "$build/CMakeCache.txt")
    # The web view's SDK as the first build restored it: nothing to download.
    mkdir -p "$copy"
    cp -a "$build/webview2-sdk" "$copy/"
    build_copy velmora velmora-update
    for side in a b; do
      dir=$build
      [ "$side" = a ] || dir=$copy
      loader=$(sed -n 's/^VELMORA_WEBVIEW2_DIR:INTERNAL=//p' "$dir/CMakeCache.txt")/x64/WebView2Loader.dll
      bash "$src/packaging/windows/make_installers.sh" "$version" "$dir/velmora.exe" "$loader" \
        "$src/icons/icon.ico" "$identifier" "$work/$side" "$dir/velmora-update.exe" >"$work/installers-$side.log" 2>&1 ||
        { cat "$work/installers-$side.log"; exit 1; }
      cp "$dir/velmora.exe" "$dir/velmora-update.exe" "$work/$side/"
    done
    ;;
  *) echo "reproducible: unknown preset '$preset'" >&2; exit 2 ;;
esac

status=0
count=0
for a in "$work"/a/*; do
  name=$(basename "$a")
  b=$work/b/$name
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    echo "DIFFERS: $name: the second build made no such file"; status=1
  elif cmp -s "$a" "$b"; then
    echo "same: $name $(sha256sum <"$a" | cut -d' ' -f1)"
  else
    echo "DIFFERS: $name: first $(sha256sum <"$a" | cut -d' ' -f1), second $(sha256sum <"$b" | cut -d' ' -f1)"
    if [ "$status" -eq 0 ]; then  # the first difference, shown in full
      if command -v diffoscope >/dev/null; then
        diffoscope --no-progress --max-report-size 200000 "$a" "$b" | head -n 300 || true
      else
        echo "(diffoscope is missing: scripts/install-deps.sh package)"
      fi
    fi
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "reproducible: the first build made no package"; exit 1; }
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH; first build $build, second $copy"
exit "$status"
