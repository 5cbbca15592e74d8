#!/usr/bin/env bash
# The per-machine MSI under Wine (msiexec /qn), in a fresh prefix: its launch
# condition refuses to install without the web view runtime and passes with a
# fake one; installed, the program and the loader are in Program Files with a
# Start-menu shortcut and an uninstall entry; uninstalling removes them, even
# after the runtime has gone. A newer MSI replaces it (one entry); an older
# one refuses to install over a newer one.
# Usage: msi_test.sh WINE VERSION MSI NEWER_MSI   (WINEPREFIX set)
# NEWER_MSI: the same build's MSI as the next patch version.
set -euo pipefail
wine=$1 version=$2 msi=$3 newer_msi=$4
. "$(dirname "$0")/wine_lib.sh"
trap 'wineserver -k 2>/dev/null || true' EXIT
fresh_prefix
hklm_wow64=${runtime_keys[0]} hklm=${runtime_keys[1]} hkcu=${runtime_keys[2]}
dir="$(unix_path 'C:\Program Files')/Velmora"
win_msi=$("$wine" winepath -w "$msi" 2>/dev/null | tr -d '\r')

msiexec() {
  local status=0
  "$wine" msiexec "$@" /qn || status=$?
  settle
  return "$status"
}
# The versions of the uninstall entries named Velmora, one a line.
installed_entry() {
  reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s |
    awk '/^HKEY/ { name = ""; version = "" }
         /^ +DisplayName +REG_SZ/ { name = $3 }
         /^ +DisplayVersion +REG_SZ/ { version = $3 }
         name == "Velmora" && version != "" { print version; name = "" }'
}

# case | key holding pv ("-": none) | pv | installs?
while IFS='|' read -r case_name where pv installs; do
  fake_runtime "$where" "$pv"
  status=0
  msiexec /i "$win_msi" || status=$?
  if [ "$installs" = no ]; then
    # msiexec's 1603 (installation failed), as an exit status modulo 256.
    [ "$status" -ne 0 ] || fail "installed without the runtime"
    [ ! -e "$dir" ] || fail "$dir exists after a refused installation"
    [ -z "$(installed_entry)" ] || fail "an uninstall entry exists after a refused installation"
    echo "[$case_name] refused (status $status)"
    continue
  fi
  [ "$status" -eq 0 ] || { fail "msiexec /i ended with status $status"; continue; }
  [ -f "$dir/velmora.exe" ] && [ -f "$dir/WebView2Loader.dll" ] || fail "the program is not in $dir"
  shortcuts=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Velmora.lnk')
  [ -n "$shortcuts" ] || fail "no Start-menu shortcut"
  [ "$(installed_entry)" = "$version" ] || fail "uninstall entry version '$(installed_entry)', expected $version"
  # Removed while the runtime is gone: the condition must not stop it.
  fake_runtime - -
  msiexec /x "$win_msi" || fail "msiexec /x ended with status $?"
  [ ! -e "$dir" ] || fail "$dir is still there after uninstalling"
  [ -z "$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Velmora.lnk')" ] || fail "the shortcut is still there"
  [ -z "$(installed_entry)" ] || fail "the uninstall entry is still there"
  echo "[$case_name] installed into $dir and uninstalled"
done <<EOT
no runtime|-||no
version 0.0.0.0, per machine|$hklm_wow64|0.0.0.0|no
per machine (WOW6432Node)|$hklm_wow64|131.0.2903.70|yes
per machine, 32-bit system key|$hklm|125.0.2535.51|yes
per user|$hkcu|120.0.2210.91|yes
EOT
case_name=upgrade
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((patch + 1))"
win_newer=$("$wine" winepath -w "$newer_msi" 2>/dev/null | tr -d '\r')
fake_runtime "$hklm_wow64" 131.0.2903.70
msiexec /i "$win_msi" || fail "installing $version ended with status $?"
msiexec /i "$win_newer" || fail "installing $newer over $version ended with status $?"
[ "$(installed_entry)" = "$newer" ] || fail "uninstall entries after the upgrade: '$(installed_entry)', expected $newer alone"
[ -f "$dir/velmora.exe" ] || fail "the program is not in $dir after the upgrade"
if msiexec /i "$win_msi"; then fail "$version installed over $newer"; fi
[ "$(installed_entry)" = "$newer" ] || fail "uninstall entries after the refused downgrade: '$(installed_entry)'"
msiexec /x "$win_newer" || fail "msiexec /x ended with status $?"
[ -z "$(installed_entry)" ] && [ ! -e "$dir" ] || fail "$newer is still installed"
echo "[upgrade] $version -> $newer: one entry; $version refused over it"

case_name=
finish
