# Helpers for the installer checks, sourced by their scripts. Each script
# works in a Wine prefix of its own (WINEPREFIX), made afresh, because what
# an installer leaves behind is what the script looks at.
# The caller sets: wine (Wine's 64-bit loader).

failures=0
case_name=
fail() { echo "FAIL${case_name:+ [$case_name]}: $*"; failures=$((failures + 1)); }
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
}

# fresh_prefix: WINEPREFIX made anew, a copy of the run's booted template
# (VELMORA_WINE_TEMPLATE, see wine_prefix.sh).
fresh_prefix() {
  : "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
  : "${VELMORA_WINE_TEMPLATE:?VELMORA_WINE_TEMPLATE must name the booted template prefix}"
  bash "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh" copy "$VELMORA_WINE_TEMPLATE" "$WINEPREFIX"
  # Shortcuts the installers make would otherwise become desktop entries in
  # this machine's home folder.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
}

# Waits for every process of the prefix to end. Wine's service host
# (winedevice.exe) sometimes outlives the programs under load; once the
# programs are done, ending it loses nothing (the server saves the registry).
settle() {
  timeout 60 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true
}

# nsis_silent PROGRAM: an NSIS installer or uninstaller run silently (/S)
# to its end, then settle; returns its status. A silent NSIS program ends
# with 0, or 2 when its script stops; 1 is its Cancel button, which a silent
# run has not, and the installers here never set another. Wine's server ends
# the programs it still holds with 1 when it shuts down, and once in CI under
# load an installer ended with 1, silently and before it had written
# anything. That status is run again, once, and said so; Wine's error
# messages are shown for any failure.
nsis_silent() {
  local program=$1 status try errors
  errors=$(mktemp)
  for try in 1 2; do
    status=0
    WINEDEBUG=-all,err+all "$wine" "$program" /S 2>"$errors" || status=$?
    settle
    [ "$status" -eq 1 ] && [ "$try" -eq 1 ] || break
    echo "$(basename "$program") ended with status 1, which a silent NSIS program never gives itself: run again." \
         "Wine's errors:"
    tail -n 20 "$errors"
  done
  if [ "$status" -ne 0 ]; then
    echo "Wine's errors while $(basename "$program") ran (status $status):"
    tail -n 20 "$errors"
  fi
  rm -f "$errors"
  return "$status"
}

# unix_path 'C:\...' and win_env NAME (a Windows environment variable, e.g. LOCALAPPDATA).
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { "$wine" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }

# reg_query ARGS...: Wine's "reg query ARGS", its output on stdout. Status 0
# when it answered, 1 when the key or value is not there, 2 when it could not
# be read. Wine now and then ends a program with an error under load (in CI a
# value once read as missing); such a failure is tried again, and reported
# with Wine's own words on stderr if it stays.
reg_query() {
  local out status try
  for try in 1 2 3; do
    status=0
    out=$("$wine" reg query "$@" 2>&1) || status=$?
    out=$(tr -d '\r' <<<"$out")
    if [ "$status" -eq 0 ]; then printf '%s\n' "$out"; return 0; fi
    grep -q 'Unable to find the specified registry' <<<"$out" && return 1
    sleep 1
  done
  echo "reg query $* failed with status $status: $out" >&2
  return 2
}

# value_of NAME: the data of one value in reg query's output on stdin, or
# nothing (status 1) when it is not there.
value_of() {
  sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\1/p; s/^ +$1 +REG_[A-Z_]+ *$//p" | grep -m1 ''
}

# reg_value KEY NAME: the data of one value; status as reg_query's.
reg_value() {
  local out
  out=$(reg_query "$1" /v "$2") || return
  value_of "$2" <<<"$out"
}
# reg_key_exists KEY: status 0 when it is there, 1 when not, 2 when unreadable.
reg_key_exists() { reg_query "$1" >/dev/null; }

# The web view runtime's registration keys, which the installers read.
runtime_guid='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
runtime_keys=(
  "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\$runtime_guid"
  "HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\$runtime_guid"
  "HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\$runtime_guid"
)
# fake_runtime KEY PV: only that key holds a pv value ("-": no key at all).
fake_runtime() {
  local k
  for k in "${runtime_keys[@]}"; do "$wine" reg delete "$k" /f >/dev/null 2>&1 || true; done
  [ "$1" = "-" ] || "$wine" reg add "$1" /v pv /t REG_SZ /d "$2" /f >/dev/null 2>&1 ||
    fail "could not write the fake runtime key $1"
}
