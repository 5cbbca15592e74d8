#!/usr/bin/env bash
# The per-user installer under Wine, silent, in a fresh prefix, as a user
# would go through it:
#  - install: the program (this build's, stripped), the updater and the loader
#    beside it, the uninstaller, the Start-menu shortcut (to the updater) and
#    the uninstall entry with every value Windows shows;
#  - the installed program starts from there and reaches the missing-runtime
#    dialog (missing_runtime_test.sh), so it loads the loader beside it;
#  - a newer version installs over it: same folder, one entry, the new version;
#  - uninstall with the entry's quiet command: program, shortcut and entry
#    gone, the profile folder (the sign-in) kept;
#  - run by hand without the runtime: one Return on the welcome page starts
#    the installation (there is no folder page), the notice of where to get
#    the runtime opens over the wizard (a screenshot is saved), and after OK
#    the installation goes on;
#  - the folder is fixed: /D=C:\Elsewhere installs in the same folder all
#    the same, and an earlier installation in another folder (C:\Earlier)
#    moves there, its files gone and the user's own ones kept.
# Usage: with_display.sh installer_test.sh WINE VERSION EXE LOADER IDENTIFIER INSTALLER NEWER_INSTALLER
#                                          MISSING_RUNTIME_TEST SCREENSHOT_DIR   (WINEPREFIX set)
# NEWER_INSTALLER: the same build's installer as the next patch version.
set -euo pipefail
wine=$1 version=$2 exe=$3 loader=$4 identifier=$5 installer=$6 newer_installer=$7
missing_runtime_test=$8 shots=$9
. "$(dirname "$0")/wine_lib.sh"
. "$(dirname "$0")/x_lib.sh"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

fresh_prefix
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'

case_name=install
status=0
nsis_silent "$installer" || status=$?
[ "$status" -eq 0 ] || fail "the installer ended with status $status"
local_app_data=$(win_env LOCALAPPDATA)
win_dir="$local_app_data\\Programs\\Velmora"
dir=$(unix_path "$win_dir")
# Stripping stamps the time into the PE header, and so changes its checksum;
# everything else is equal (unless the build signs, which adds a signature).
x86_64-w64-mingw32-strip -o "$work/velmora.exe" "$exe"
if [ -z "${VELMORA_BUILD_SIGNS:-}" ]; then
  python3 - "$dir/velmora.exe" "$work/velmora.exe" <<'PY' || fail "$dir/velmora.exe is not this build's program, stripped"
import struct, sys
a, b = (bytearray(open(p, "rb").read()) for p in sys.argv[1:])
for f in (a, b):
    pe = struct.unpack_from("<I", f, 0x3C)[0]
    for field in (pe + 8, pe + 24 + 64):  # TimeDateStamp, optional header's CheckSum
        f[field:field + 4] = bytes(4)
sys.exit(a != b)
PY
elif [ ! -f "$dir/velmora.exe" ]; then
  fail "no $dir/velmora.exe"
fi
cmp -s "$dir/WebView2Loader.dll" "$loader" || fail "WebView2Loader.dll is not beside the program"
[ -f "$dir/uninstall.exe" ] || fail "no uninstall.exe"
shortcut="$(unix_path "$(win_env APPDATA)")/Microsoft/Windows/Start Menu/Programs/Velmora.lnk"
if [ ! -f "$shortcut" ]; then
  fail "no Start-menu shortcut at $shortcut"
elif ! strings -a "$shortcut" | grep -qiF "$win_dir\\velmora-update.exe"; then
  # The updater starts the client at once and looks for a new version.
  fail "the shortcut does not point at $win_dir\\velmora-update.exe"
fi
[ -f "$dir/velmora-update.exe" ] || fail "no velmora-update.exe beside the program"

# check_entry VERSION: the uninstall entry's values, as Windows lists them.
check_entry() {
  local entry name want got status=0
  # One reading of the whole entry, so every value comes from the same moment.
  entry=$(reg_query "$key") || status=$?
  case $status in
    0) ;;
    1) fail "there is no uninstall entry"; return ;;
    *) fail "the uninstall entry could not be read"; return ;;
  esac
  while IFS='|' read -r name want; do
    got=$(value_of "$name" <<<"$entry") || { fail "the uninstall entry has no $name"; continue; }
    [ "$got" = "$want" ] || fail "$name is '$got', expected '$want'"
  done <<EOT
DisplayName|Velmora
DisplayVersion|$1
Publisher|Velmora
DisplayIcon|"$win_dir\\velmora.exe",0
InstallLocation|$win_dir
UninstallString|"$win_dir\\uninstall.exe"
QuietUninstallString|"$win_dir\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
EOT
  local size kib
  size=$(value_of EstimatedSize <<<"$entry") || size=0
  kib=$(du -sk --apparent-size "$dir" | cut -f1)
  # Windows shows it in KiB; it is the folder's size when it was installed.
  (( size > 0 && size * 10 >= kib * 9 && size * 10 <= kib * 11 )) ||
    fail "EstimatedSize $size KiB, the folder holds $kib KiB"
  local entries
  entries=$(reg_query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s |
            grep -cE '^ +DisplayName +REG_SZ +Velmora$' || true)
  [ "$entries" -eq 1 ] || fail "$entries uninstall entries named Velmora, expected 1"
}
check_entry "$version"

case_name=start
(cd "$work" && bash "$missing_runtime_test" "$wine" "$win_dir\\velmora.exe" "$shots") || fail "the installed program did not start as expected"

case_name=upgrade
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((patch + 1))"
status=0
nsis_silent "$newer_installer" || status=$?
[ "$status" -eq 0 ] || fail "the newer installer ended with status $status"
check_entry "$newer"
[ -f "$dir/velmora.exe" ] || fail "the program is not in the same folder after the upgrade"

case_name=uninstall
profile="$(unix_path "$local_app_data")/$identifier"
mkdir -p "$profile/EBWebView/Default"
echo "signed in" >"$profile/EBWebView/Default/Cookies"
quiet=$(reg_value "$key" QuietUninstallString) || quiet=
# The uninstaller runs from a copy of itself and returns at once: wait for
# every process of the prefix.
uninstaller=$(sed -E 's/^"([^"]+)" \/S$/\1/' <<<"$quiet")
nsis_silent "$uninstaller" || fail "the uninstaller ended with status $?"
[ ! -e "$dir" ] || fail "$dir is still there: $(ls -A "$dir")"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
status=0
reg_key_exists "$key" || status=$?
case $status in
  0) fail "the uninstall entry is still there" ;;
  2) fail "the registry could not be read after the uninstall" ;;
esac
[ "$(cat "$profile/EBWebView/Default/Cookies" 2>/dev/null)" = "signed in" ] ||
  fail "the profile folder $profile was not kept"

case_name=interactive
# notice_window: a window of the installer other than the wizard (both are
# titled "Установка Velmora").
notice_window() { xdotool search --name '^Установка Velmora' 2>/dev/null | grep -vx "$wizard" | head -n1 || true; }
"$wine" "$installer" &
installer_pid=$!
wizard=$(wait_window '^Установка Velmora' 180)
if [ -z "$wizard" ]; then
  fail "the installer's wizard did not open"
else
  xdotool windowfocus --sync "$wizard" key Return   # welcome -> installing
  notice=
  for _ in $(seq 120); do notice=$(notice_window); [ -n "$notice" ] && break; sleep 1; done
  if [ -z "$notice" ]; then
    fail "no notice about the missing runtime"
  else
    sleep 1  # let it paint
    mkdir -p "$shots"
    import -window root "$shots/installer-runtime-notice.png" || fail "screenshot failed"
    xdotool windowfocus --sync "$notice" key Return
    for _ in $(seq 60); do reg_key_exists "$key" && break; sleep 1; done
    reg_key_exists "$key" && [ -f "$dir/velmora.exe" ] || fail "the installation did not go on after the notice"
  fi
fi
kill "$installer_pid" 2>/dev/null || true
wineserver -k 2>/dev/null || true

# silent_with_folder FOLDER: the installer silently with /D=FOLDER (which
# NSIS reads only as the last argument), to its end.
silent_with_folder() {
  local status=0
  "$wine" "$installer" /S "/D=$1" 2>/dev/null || status=$?
  settle
  [ "$status" -eq 0 ] || fail "the installer with /D=$1 ended with status $status"
}
installed_in_fixed_folder() {
  [ -f "$dir/velmora.exe" ] && [ -f "$dir/velmora-update.exe" ] || fail "nothing installed in $win_dir"
  [ "$(reg_value "$key" InstallLocation)" = "$win_dir" ] ||
    fail "InstallLocation is '$(reg_value "$key" InstallLocation)', expected $win_dir"
}

case_name=folder_argument
elsewhere=$(unix_path 'C:\Elsewhere')
silent_with_folder 'C:\Elsewhere'
[ ! -e "$elsewhere" ] || fail "/D=C:\Elsewhere put files there: $(ls -A "$elsewhere")"
installed_in_fixed_folder

case_name=earlier_folder
earlier=$(unix_path 'C:\Earlier')
mkdir -p "$earlier"
for f in velmora.exe velmora-update.exe WebView2Loader.dll uninstall.exe; do echo "earlier $f" >"$earlier/$f"; done
echo "the user's own" >"$earlier/notes.txt"
"$wine" reg add "$key" /v InstallLocation /t REG_SZ /d 'C:\Earlier' /f >/dev/null 2>&1 ||
  fail "could not record the earlier installation"
status=0
nsis_silent "$installer" || status=$?
[ "$status" -eq 0 ] || fail "the installer ended with status $status"
installed_in_fixed_folder
left=$(cd "$earlier" && ls -A | tr '\n' ' ')
[ "$left" = "notes.txt " ] || fail "C:\Earlier holds '$left', expected only the user's notes.txt"
shortcut_target=$(strings -a "$shortcut" | grep -iF 'velmora-update.exe' || true)
grep -qiF "$win_dir\velmora-update.exe" <<<"$shortcut_target" ||
  fail "the shortcut does not point at $win_dir\velmora-update.exe: $shortcut_target"

case_name=
finish
echo "per-user installer: installed $version, started, upgraded to $newer, uninstalled with the profile kept;" \
     "by hand without the runtime: no folder page, the notice, then the installation went on;" \
     "/D= and an earlier folder elsewhere did not move the installation"
