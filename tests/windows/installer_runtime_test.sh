#!/usr/bin/env bash
# The per-user installer's check for the web view runtime, against fake
# registration keys in a fresh prefix. Silent installations never stop on
# the notice; the uninstall entry's WebView2Runtime value says what the
# installer found (the version, or "missing").
# Usage: installer_runtime_test.sh WINE INSTALLER   (WINEPREFIX set)
set -euo pipefail
wine=$1 installer=$2
. "$(dirname "$0")/wine_lib.sh"
trap 'wineserver -k 2>/dev/null || true' EXIT
fresh_prefix
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
hklm_wow64=${runtime_keys[0]} hklm=${runtime_keys[1]} hkcu=${runtime_keys[2]}

# case | key holding pv ("-": none) | pv | expected
while IFS='|' read -r case_name where pv want; do
  fake_runtime "$where" "$pv"
  status=0
  nsis_silent "$installer" || status=$?
  [ "$status" -eq 0 ] || fail "the installer ended with status $status"
  got=$(reg_value "$key" WebView2Runtime) || got="(no value)"
  [ "$got" = "$want" ] && echo "[$case_name] $got" || fail "found '$got', expected '$want'"
done <<EOT
no runtime|-||missing
empty version, per machine|$hklm_wow64||missing
version 0.0.0.0, per machine|$hklm_wow64|0.0.0.0|missing
version 0.0.0.0, per user|$hkcu|0.0.0.0|missing
per machine (WOW6432Node)|$hklm_wow64|131.0.2903.70|131.0.2903.70
per machine, 32-bit system key|$hklm|125.0.2535.51|125.0.2535.51
per user|$hkcu|120.0.2210.91|120.0.2210.91
EOT
case_name=
finish
