#!/usr/bin/env bash
# The per-machine MSI under Wine (msiexec /qn), in a fresh prefix: its launch
# condition refuses to install without the web view runtime and passes with a
# fake one; installed, the program and the loader are in Program Files with a
# Start-menu shortcut and an uninstall entry; uninstalling removes them, even
# after the runtime has gone.
# Usage: msi_test.sh WINE MSI VERSION   (WINEPREFIX set)
set -euo pipefail
wine=$1 msi=$2 version=$3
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
installed_entry() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -A20 -E '^ +DisplayName +REG_SZ +Velmora$' | sed -nE 's/^ +DisplayVersion +REG_SZ +(.*)$/\1/p' | head -n1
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
case_name=
finish
