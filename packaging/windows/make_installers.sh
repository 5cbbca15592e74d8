#!/usr/bin/env bash
# Builds both Windows installers from a built velmora.exe:
#   OUT/velmora-VERSION-x64.exe  per-user installer (NSIS), no administrator rights
#   OUT/velmora-VERSION.msi      per-machine package (wixl) for deployment
# and signs the program, both installers and the uninstaller when
# VELMORA_SIGN_PKCS12 names a certificate (see sign.sh).
# The per-user installer also carries the updater (UPDATER, by default
# velmora-update.exe beside EXE); the MSI does not: a per-machine
# installation is updated by its administrators.
# Usage: make_installers.sh VERSION EXE LOADER_DLL ICON IDENTIFIER OUT [UPDATER]
set -euo pipefail
[ $# -eq 6 ] || [ $# -eq 7 ] || { echo "usage: make_installers.sh VERSION EXE LOADER_DLL ICON IDENTIFIER OUT [UPDATER]" >&2; exit 2; }
version=$1 exe=$2 loader=$3 icon=$4 identifier=$5 out=$6 updater=${7:-$(dirname "$2")/velmora-update.exe}
here=$(cd "$(dirname "$0")" && pwd)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make_installers.sh: version '$version' is not x.y.z" >&2; exit 2; }
for f in "$exe" "$loader" "$icon" "$updater"; do [ -f "$f" ] || { echo "make_installers.sh: no file $f" >&2; exit 1; }; done

# Two builds of one commit give the same bytes (docs/reproducible-builds.md):
# every date the installers hold is the commit's, and the MSI's codes are
# derived from the version and its contents.
epoch=$(bash "$here/../../scripts/source_date_epoch.sh")
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage"
# Symbols stay in the build; the shipped copy is stripped before it is signed.
x86_64-w64-mingw32-strip -o "$stage/velmora.exe" "$exe"
x86_64-w64-mingw32-strip -o "$stage/velmora-update.exe" "$updater"
cp "$loader" "$stage/WebView2Loader.dll"
cp "$icon" "$stage/velmora.ico"

sign=()
if [ -n "${VELMORA_SIGN_PKCS12:-}" ]; then
  bash "$here/sign.sh" "$stage/velmora.exe"
  bash "$here/sign.sh" "$stage/velmora-update.exe"
  sign=(-DSIGN="$here/sign.sh")
  echo "make_installers.sh: signing with $VELMORA_SIGN_PKCS12"
else
  echo "make_installers.sh: no code-signing certificate (VELMORA_SIGN_PKCS12): velmora.exe and the installers are not signed"
fi

# The files' dates as the installers keep them (NSIS's File, the MSI's cabinet).
touch -d "@$epoch" "$stage"/*

installer=$out/velmora-$version-x64.exe
msi=$out/velmora-$version.msi
rm -f "$installer" "$msi"

makensis -WX -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DICON="$stage/velmora.ico" \
  -DIDENTIFIER="$identifier" -DOUTFILE="$work/installer.exe" "${sign[@]}" "$here/velmora.nsi" >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log" >&2; exit 1; }

# wixl finds the sources named in the .wxs in its working folder.
# The product code is the version's own (a new one for each version, as a
# major upgrade wants), not wixl's random one.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$here/velmora.wxs")
product_code=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), "ProductCode " + sys.argv[2])).upper())' \
               "$upgrade_code" "$version")
(cd "$stage" && wixl -a x64 -D Version="$version" -D ProductCode="$product_code" -o "$work/velmora.msi" "$here/velmora.wxs")
# wixl writes no launch conditions: add them, in Russian, which needs the
# database's code page to be Cyrillic first.
msibuild "$work/velmora.msi" -i "$here/msi/_ForceCodepage.idt"
msibuild "$work/velmora.msi" -i "$here/msi/LaunchCondition.idt"
# wixl dates the summary information now and gives the package a random code:
# the commit's time instead, and a code derived from the database's contents
# (the package code names one database).
/usr/bin/python3 - "$work/velmora.msi" "$epoch" <<'PY' || { echo "make_installers.sh: cannot fix the MSI's summary information (scripts/install-deps.sh package)" >&2; exit 1; }
import hashlib, sys, uuid
import gi
gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi

path, epoch = sys.argv[1], int(sys.argv[2])


def summary(code):
    db = Libmsi.Database.new(path, Libmsi.DbFlags.TRANSACT, None)
    info = Libmsi.SummaryInfo.new(db, 3)
    info.set_string(Libmsi.Property.UUID, "{%s}" % str(code).upper())
    for field in (Libmsi.Property.CREATED_TM, Libmsi.Property.LASTSAVED_TM):
        info.set_filetime(field, (epoch + 11644473600) * 10**7)  # 100 ns since 1601
    info.save(db)
    db.commit()


summary(uuid.UUID(int=0))
with open(path, "rb") as f:
    summary(uuid.uuid5(uuid.NAMESPACE_URL, "velmora-msi:" + hashlib.sha256(f.read()).hexdigest()))
PY
if [ ${#sign[@]} -gt 0 ]; then bash "$here/sign.sh" "$work/velmora.msi"; fi

mv "$work/installer.exe" "$installer"
mv "$work/velmora.msi" "$msi"
echo "make_installers.sh: $installer ($(stat -c %s "$installer") bytes), $msi ($(stat -c %s "$msi") bytes)"
