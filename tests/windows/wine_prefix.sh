#!/usr/bin/env bash
# Wine prefixes for the Windows checks. Booting a prefix (wineboot) costs
# tens of seconds of a core; a run boots one, the template, and every check
# gets a fresh copy of it, so that each works in a prefix of its own: none
# sees what another left behind, and none ends another's programs when it
# ends its own (wineserver -k).
#   wine_prefix.sh make TEMPLATE                    boots TEMPLATE afresh
#   wine_prefix.sh copy TEMPLATE PREFIX             PREFIX made anew as a copy
#   wine_prefix.sh run TEMPLATE PREFIX COMMAND...   COMMAND with WINEPREFIX a
#                                                   fresh copy; its programs
#                                                   ended after it
set -euo pipefail

# Only prefixes of a build folder or of /tmp are wiped.
wipe() {
  case "$1" in /tmp/*|*/build/*) ;; *) echo "wine_prefix.sh: refusing to wipe $1" >&2; exit 2 ;; esac
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  rm -rf "$1"
  mkdir -p "$(dirname "$1")"
}

copy() {
  local template=$1 prefix=$2
  [ -f "$template/system.reg" ] || { echo "wine_prefix.sh: no booted prefix at $template" >&2; exit 1; }
  wipe "$prefix"
  mkdir "$prefix"
  # The registry and the folders a program writes to are copied. The system
  # folder's 600-odd MB of libraries, which nothing writes once the prefix
  # is booted, are hard links. The file naming the server's folder stays
  # behind: the copy gets a server of its own anyway (the folder is named by
  # the prefix's inode), and a fresh name, as a booted prefix has.
  tar -C "$template" --exclude=./drive_c/windows/system32 --exclude=./wineserver -cf - . | tar -C "$prefix" -xf -
  cp -al "$template/drive_c/windows/system32" "$prefix/drive_c/windows/"
}

case ${1:-} in
  make)
    [ $# -eq 2 ] || { echo "usage: wine_prefix.sh make TEMPLATE" >&2; exit 2; }
    wipe "$2"
    # Shortcuts that the installers make would otherwise become desktop
    # entries in this machine's home folder.
    export WINEPREFIX=$2 WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
    wineboot -i >"$2.log" 2>&1 || { cat "$2.log"; echo "wine_prefix.sh: wineboot failed" >&2; exit 1; }
    wineserver -w ;;
  copy)
    [ $# -eq 3 ] || { echo "usage: wine_prefix.sh copy TEMPLATE PREFIX" >&2; exit 2; }
    copy "$2" "$3" ;;
  run)
    [ $# -ge 4 ] || { echo "usage: wine_prefix.sh run TEMPLATE PREFIX COMMAND..." >&2; exit 2; }
    copy "$2" "$3"
    export WINEPREFIX=$3
    status=0
    "${@:4}" || status=$?
    wineserver -k 2>/dev/null || true
    exit "$status" ;;
  *) echo "usage: wine_prefix.sh make TEMPLATE | copy TEMPLATE PREFIX | run TEMPLATE PREFIX COMMAND..." >&2; exit 2 ;;
esac
