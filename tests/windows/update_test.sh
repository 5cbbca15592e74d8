#!/usr/bin/env bash
# The Windows updater end to end under Wine, against the vendor's download
# host played by https://localhost inside this script's own network and
# mount namespaces (an RSA test CA bind-mounted into the system bundle, which
# Wine's TLS reads). velmora-update.exe here is built with development feed
# keys made for the test build; the installers carry it as the shipped ones
# carry theirs. One Wine prefix, 0.1.0 installed per user:
#  - the policy value UpdatesDisabled of any type but a REG_DWORD 0: no
#    request at all; a REG_DWORD 0: updates stay on;
#  - a feed signed with another key, a replayed older serial, an expired
#    feed, an installer swapped on the server: refused, 0.1.0 kept, nothing
#    run; the third failure in a row tells the user where to download by hand;
#  - an installer's address that the URL parser reads on localhost and
#    Wine's WinHTTP, given it as it stands, on another host (elsewhere.test,
#    served here too): the feed is refused, nothing asked of either host;
#  - the feed offers 0.1.1, with libraries named like winhttp.dll and the
#    other system ones put beside the updater: downloaded, verified,
#    installed silently, those libraries never loaded; the uninstall entry
#    shows 0.1.1, the profile folder is untouched; the same feed again:
#    nothing downloaded;
#  - a running client (the real velmora.exe, held open by its missing-runtime
#    dialog): the 0.1.1 installer run by hand silently waits for it to close
#    and then installs; while the updater waits for the client, the policy
#    turns updates off, or the feed expires: nothing installed when the
#    client closes; started as the Start-menu shortcut starts it, the
#    updater starts the client at once, downloads, and installs after the
#    client has closed;
#  - a per-machine MSI installation: its updater downloads nothing;
#  - a signing build's updater (its signer pinned): an unsigned installer
#    and one signed by another certificate are refused; one signed by the
#    pinned signer is installed.
# Usage: update_test.sh WINE SIGN_FEED VERSION IDENTIFIER INSTALLERS UPDATER KEY KEY_SPARE SERVER SCREENSHOT_DIR PART
#                       PLANTED_LIBRARY
# PART: "feed" (the policy, the refusals, the update and what follows it) or
# "install" (the running client, the MSI, the signing build); each part
# starts from a prefix of its own, so the two run side by side.
# PLANTED_LIBRARY: a DLL that exports nothing and, once loaded, leaves the
# file planted-library-loaded beside itself.
#        (WINEPREFIX set; run as root)
# INSTALLERS holds the installers, built beforehand: VERSION/ and NEWER/
# (the next patch version) carrying UPDATER; signed/ (both versions) and
# other/ (NEWER) carrying the signing build's updater, signed by its pinned
# signer and by another certificate of the same name.
set -euo pipefail
# The script runs again inside its namespaces, and then once more on a
# display of its own made there: an X server outside a network namespace
# is reached through the shared /tmp/.X11-unix, where another sandbox's
# server of the same number may answer instead.
case ${VELMORA_UPDATE_SANDBOX:-} in
  "") exec unshare --net --mount env VELMORA_UPDATE_SANDBOX=namespaces bash "$0" "$@" ;;
  namespaces)
    mount --make-rprivate /
    mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
    exec env VELMORA_UPDATE_SANDBOX=display bash "$(dirname "$0")/with_display.sh" bash "$0" "$@" ;;
esac
wine=$1 sign_feed=$2 version=$3 identifier=$4 installers=$5 updater=$6 key=$7 spare=$8 server=$9 shots=${10} part=${11}
planted=${12}
case $part in feed | install) ;; *) echo "PART must be feed or install, got '$part'"; exit 2 ;; esac
. "$(dirname "$0")/wine_lib.sh"
. "$(dirname "$0")/x_lib.sh"
work=$(mktemp -d)
server_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$shots"

# ---- the sandbox: loopback, the test CA, the server ----
ip link set lo up
ip addr add 127.0.0.2/8 dev lo
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" -days 2 \
  -subj "/CN=Velmora update test CA" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$work/server.key" -out "$work/server.csr" -subj /CN=localhost 2>/dev/null
# Also valid for elsewhere.test, the other host of an address read two ways.
printf 'subjectAltName=DNS:localhost,DNS:elsewhere.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/server.pem" -days 2 -extfile "$work/server.ext" 2>/dev/null
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" >"$work/bundle.pem"
mount --bind "$work/bundle.pem" /etc/ssl/certs/ca-certificates.crt
{ cat /etc/hosts; echo "127.0.0.2 elsewhere.test"; } >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts
www=$work/www
mkdir -p "$www/velmora"
requests=$work/requests.log
: >"$requests"
python3 "$server" "$www" "$work/server.pem" "$work/server.key" "$requests" "$work/ready" &
server_pid=$!
for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || { echo "the test server did not start"; exit 1; }

# ---- the two releases ----
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((patch + 1))"
old_installer=$installers/$version/velmora-$version-x64.exe
new_installer=$installers/$newer/velmora-$newer-x64.exe
new_url="https://localhost/velmora/velmora-$newer-x64.exe"

fresh_prefix
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
local_app_data=$(win_env LOCALAPPDATA)
dir=$(unix_path "$local_app_data\\Programs\\Velmora")
data=$(unix_path "$local_app_data")/$identifier.update
profile=$(unix_path "$local_app_data")/$identifier

install() {  # install INSTALLER: silently, and wait for it
  local status=0
  nsis_silent "$1" || status=$?
  [ "$status" -eq 0 ] || fail "$(basename "$1") ended with status $status"
}
installed_version() { reg_value "$uninstall_key" DisplayVersion || true; }

# publish SERIAL [KEY] [EXPIRES] [ADDRESS]: the feed for the newer release,
# as the vendor's script signs it; EXPIRES (seconds) and ADDRESS replace its
# expiry and the installer's address (which the script takes plain only),
# signed again.
publish() {
  local serial=$1 signer=${2:-$key} expires=${3:-} address=${4:-}
  cp "$new_installer" "$www/velmora/"
  VELMORA_FEED_KEY=$signer bash "$sign_feed" "$new_installer" "$new_url" "$serial" >"$work/feed"
  if [ -n "$expires$address" ]; then
    grep -v '^signature=' "$work/feed" |
      EXPIRES=$expires ADDRESS=$address awk '/^expires=/ && ENVIRON["EXPIRES"] != "" { $0 = "expires=" ENVIRON["EXPIRES"] }
                                            /^url=/ && ENVIRON["ADDRESS"] != "" { $0 = "url=" ENVIRON["ADDRESS"] }
                                            { print }' >"$work/body"
    openssl pkeyutl -sign -inkey "$signer" -rawin -in "$work/body" -out "$work/signature"
    { cat "$work/body"; echo "signature=$(od -An -v -tx1 "$work/signature" | tr -d ' \n')"; } >"$work/feed"
  fi
  cp "$work/feed" "$www/velmora/update.txt"
}
# state SERIAL FAILURES: what the updater remembers, a check due now.
state() {
  mkdir -p "$data"
  printf 'highest_serial=%s\nlast_check=0\nfailures=%s\n' "$1" "$2" >"$data/state"
}
state_value() { sed -n "s/^$1=//p" "$data/state" 2>/dev/null; }
# run_updater [ARGS]: velmora-update.exe --check from the installation, to its end.
run_updater() {
  : >"$requests"
  local status=0
  "$wine" "$dir/velmora-update.exe" --check "$@" || status=$?
  settle
  [ "$status" -eq 0 ] || fail "velmora-update.exe ended with status $status"
}
log_says() { grep -q "$1" "$data/update.log" 2>/dev/null || fail "the updater's log does not say \"$1\": $(cat "$data/update.log" 2>/dev/null)"; }
requested() { [ "$(tr '\n' ' ' <"$requests")" = "$1" ] || fail "requests: '$(tr '\n' ' ' <"$requests")', expected '$1'"; }
still_old() {
  [ "$(installed_version)" = "$version" ] || fail "the installed version is $(installed_version), expected $version"
  [ ! -e "$data/velmora-$newer-x64.exe" ] || fail "a refused installer was left in $data"
}

# ---- part "feed": from the first installation to the updates a day apart ----
if [ "$part" = feed ]; then
case_name=install
install "$old_installer"
[ -f "$dir/velmora-update.exe" ] || fail "the installer did not put velmora-update.exe beside velmora.exe"
[ "$(installed_version)" = "$version" ] || fail "installed $(installed_version), expected $version"
mkdir -p "$profile/EBWebView/Default"
echo "signed in" >"$profile/EBWebView/Default/Cookies"
profile_before=$(cd "$profile" && find . -type f -exec sha256sum {} + | sort)

# The value UpdatesDisabled as administrators may set it: only a REG_DWORD 0
# leaves updates on (that run goes on to find it checked today).
publish 10
while IFS='|' read -r case_name root type value says; do
  mkdir -p "$data"
  printf 'highest_serial=0\nlast_check=%s\nfailures=0\n' "$(date +%s)" >"$data/state"
  "$wine" reg add "$root\\Software\\Policies\\Velmora" /v UpdatesDisabled /t "$type" /d "$value" /f >/dev/null 2>&1 ||
    fail "could not set the policy"
  run_updater
  requested ""
  log_says "$says"
  still_old
  "$wine" reg delete "$root\\Software\\Policies\\Velmora" /f >/dev/null 2>&1 || fail "could not remove the policy"
done <<'EOT'
policy_dword_1|HKLM|REG_DWORD|1|turned off by policy: UpdatesDisabled in HKLM.*type 4
policy_sz_1|HKLM|REG_SZ|1|turned off by policy: UpdatesDisabled in HKLM.*type 1
policy_sz_0|HKCU|REG_SZ|0|turned off by policy: UpdatesDisabled in HKCU.*type 1
policy_binary_0|HKLM|REG_BINARY|00000000|turned off by policy: UpdatesDisabled in HKLM.*type 3
policy_dword_0|HKCU|REG_DWORD|0|checked less than a day ago
EOT

# refused CASE SERIAL_SEEN REASON SERIAL [KEY] [EXPIRES]: the feed is
# refused for REASON, nothing but the feed was asked for, 0.1.0 kept.
refused() {
  case_name=$1
  state "$2" 0
  publish "${@:4}"
  run_updater
  log_says "feed refused: .*$3"
  requested "/velmora/update.txt "
  still_old
  [ "$(state_value failures)" = 1 ] || fail "the failure was not counted: $(cat "$data/state")"
}
openssl genpkey -algorithm ed25519 -out "$work/stranger.pem"
refused bad_signature 0 "signature does not verify" 11 "$work/stranger.pem"
refused replayed_serial 12 "serial is not above" 11
refused expired 0 "has expired" 13 "$key" "$(( $(date +%s) - 60 ))"

case_name=swapped_installer
state 0 0
publish 14
cp "$old_installer" "$www/velmora/velmora-$newer-x64.exe"   # another file under the promised name
run_updater
log_says "installer refused"
requested "/velmora/update.txt /velmora/velmora-$newer-x64.exe "
still_old

# An address the URL parser reads on localhost, and Wine's WinHTTP on
# elsewhere.test (everything before its "@" taken as user info).
case_name=address_read_otherwise
state 0 0
publish 14 "$key" "" "https://localhost\\@elsewhere.test/velmora/velmora-$newer-x64.exe"
run_updater
log_says "feed refused: .*not written as the URL parser writes it"
requested "/velmora/update.txt "
still_old

case_name=third_failure
state 0 2
publish 15 "$work/stranger.pem"
"$wine" "$dir/velmora-update.exe" --check &
updater_pid=$!
message=$(wait_window '^Обновление Velmora$' 120)
if [ -z "$message" ]; then
  fail "no message after the third failed attempt"
else
  sleep 1  # let it paint
  import -window root "$shots/update-download-by-hand.png" || fail "screenshot failed"
  xdotool windowfocus --sync "$message" key Return
fi
wait "$updater_pid" || fail "velmora-update.exe ended with status $?"
settle
log_says "download it by hand"
[ "$(state_value failures)" = 0 ] || fail "the failure count was not reset after the message: $(cat "$data/state")"
still_old

case_name=update
# Put beside the updater as another user could, in a folder that others
# may write to: the updater loads the system's own from System32.
for library in winhttp wintrust crypt32 bcrypt; do cp "$planted" "$dir/$library.dll"; done
state 0 0
publish 16
# Wine takes its own copy of these wherever another lies, unless told "n,b":
# then it looks for them as Windows does, the program's own folder first.
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winhttp,wintrust,crypt32,bcrypt=n,b" run_updater
[ ! -e "$dir/planted-library-loaded" ] || fail "velmora-update.exe loaded a library from its own folder"
log_says "installed $newer"
requested "/velmora/update.txt /velmora/velmora-$newer-x64.exe "
[ "$(installed_version)" = "$newer" ] || fail "the installed version is $(installed_version), expected $newer"
[ "$(state_value highest_serial)" = 16 ] || fail "serial 16 was not recorded: $(cat "$data/state")"
[ ! -e "$data/velmora-$newer-x64.exe" ] || fail "the installer was not removed after the installation"
[ "$(cd "$profile" && find . -type f -exec sha256sum {} + | sort)" = "$profile_before" ] || fail "the profile folder changed"

case_name=up_to_date
sed -i 's/^last_check=.*/last_check=0/' "$data/state"
publish 17
run_updater
log_says "up to date"
requested "/velmora/update.txt "
[ "$(state_value highest_serial)" = 17 ] || fail "the current feed's serial was not recorded: $(cat "$data/state")"
# The updater that ran the installation was renamed while it ran; the next run removes it.
[ ! -e "$dir/velmora-update.exe.old" ] || fail "the replaced updater is still there as velmora-update.exe.old"

case_name=checked_today
run_updater
requested ""
log_says "less than a day ago"

  finish
  echo "updater: policy, bad signature, replayed serial, expired feed and swapped installer refused with $version kept;" \
       "the third failure told the user; $newer installed from the feed (profile untouched), then up to date"
  exit 0
fi
# ---- part "install": installations while the client runs, the MSI, the signing build ----

# The real client, held open by its missing-runtime dialog ("Error").
start_client() { "$wine" "$dir/velmora.exe" 2>/dev/null & client_pid=$!; }
client_dialog() { wait_window '^Error$' 180; }
close_client() {
  local dialog=$1
  xdotool windowfocus --sync "$dialog" key Return
  timeout 60 tail --pid="$client_pid" -f /dev/null || fail "the client did not end"
}

case_name=installer_waits
install "$old_installer"
start_client
dialog=$(client_dialog)
if [ -z "$dialog" ]; then
  fail "the client did not start"
else
  "$wine" "$new_installer" /S &
  installer_pid=$!
  sleep 5
  kill -0 "$installer_pid" 2>/dev/null || fail "the installer did not wait for the running client"
  [ "$(installed_version)" = "$version" ] || fail "the installer did not wait: $(installed_version) installed"
  close_client "$dialog"
  timeout 120 tail --pid="$installer_pid" -f /dev/null || fail "the installer did not go on after the client closed"
  wait "$installer_pid" || fail "the installer ended with status $?"
  settle
  [ "$(installed_version)" = "$newer" ] || fail "after the client closed, $(installed_version) is installed"
fi

# after_wait CASE EXPECTED_LOG ACTION...: the updater (--check) finds the
# newer version while the client runs and waits; ACTION runs meanwhile;
# once the client closes, the updater says EXPECTED_LOG and installs nothing.
after_wait() {
  case_name=$1
  local says=$2
  shift 2
  start_client
  local dialog
  dialog=$(client_dialog)
  [ -n "$dialog" ] || { fail "the client did not start"; return; }
  "$wine" "$dir/velmora-update.exe" --check 2>/dev/null &
  local updater_pid=$!
  for _ in $(seq 120); do grep -q "waiting for Velmora to close" "$data/update.log" 2>/dev/null && break; sleep 1; done
  log_says "waiting for Velmora to close"
  "$@"
  close_client "$dialog"
  timeout 120 tail --pid="$updater_pid" -f /dev/null || fail "the updater did not end after the client closed"
  settle
  log_says "$says"
  still_old
}
turn_updates_off() {
  "$wine" reg add 'HKCU\Software\Policies\Velmora' /v UpdatesDisabled /t REG_SZ /d 1 /f >/dev/null 2>&1 ||
    fail "could not set the policy"
}
wait_past() { while [ "$(date +%s)" -le "$1" ]; do sleep 1; done; }

install "$old_installer"
state 0 0
publish 18
after_wait disabled_while_waiting "not installed: updates were turned off by policy while Velmora was open" turn_updates_off
"$wine" reg delete 'HKCU\Software\Policies\Velmora' /f >/dev/null 2>&1 || fail "could not remove the policy"
# A feed valid for long enough to be fetched, which expires during the wait.
expires=$(( $(date +%s) + 45 ))
state 0 0
publish 18 "$key" "$expires"
after_wait expired_while_waiting "not installed: the feed expired while Velmora was open" wait_past "$expires"

case_name=shortcut_start
install "$old_installer"
state 0 0
publish 18 "$spare"
: >"$requests"
"$wine" "$dir/velmora-update.exe" 2>/dev/null &   # as the Start-menu shortcut starts it
updater_pid=$!
dialog=$(client_dialog)
if [ -z "$dialog" ]; then
  fail "the updater did not start the client"
else
  for _ in $(seq 120); do grep -q "waiting for Velmora to close" "$data/update.log" 2>/dev/null && break; sleep 1; done
  log_says "waiting for Velmora to close"
  [ "$(installed_version)" = "$version" ] || fail "installed while the client ran"
  close_client "$dialog"
  # The notice stands while the installer runs.
  notice=
  while kill -0 "$updater_pid" 2>/dev/null && [ -z "$notice" ]; do
    notice=$(xdotool search --name '^Обновление Velmora$' 2>/dev/null | head -n1 || true)
    sleep 0.2
  done
  if [ -n "$notice" ]; then
    import -window root "$shots/update-notice.png" || fail "screenshot failed"
  else
    fail "no notice while the new version was installed"
  fi
  timeout 120 tail --pid="$updater_pid" -f /dev/null || fail "the updater did not end after the client closed"
  settle
  log_says "installed $newer"
  [ "$(installed_version)" = "$newer" ] || fail "after the client closed, $(installed_version) is installed"
  # The figure: how long the client's start waited for the updater.
  sed -n 's/^client started \([0-9]*\) ms after this program (\([0-9]*\) ms in its own code)$/the client started \1 ms after velmora-update.exe was created, \2 ms after its own code began/p' "$data/update.log"
fi

case_name=msi
nsis_silent "$dir/uninstall.exe" || fail "the uninstaller ended with status $?"
[ ! -e "$data" ] || fail "the uninstaller left $data"
fake_runtime "${runtime_keys[0]}" 120.0.2210.91
msi=$("$wine" winepath -w "$installers/$version/velmora-$version.msi" 2>/dev/null | tr -d '\r')
"$wine" msiexec /i "$msi" /qn || fail "msiexec ended with status $?"
settle
machine_dir=$(unix_path 'C:\Program Files\Velmora')
[ -f "$machine_dir/velmora.exe" ] || fail "the MSI did not install"
[ ! -e "$machine_dir/velmora-update.exe" ] || fail "the MSI installs an updater"
# Even a copy of the updater put beside the per-machine program updates nothing.
x86_64-w64-mingw32-strip -o "$machine_dir/velmora-update.exe" "$updater"
publish 19
: >"$requests"
"$wine" "$machine_dir/velmora-update.exe" --check || fail "velmora-update.exe ended with status $?"
settle
requested ""
log_says "not the per-user installation"

install "$installers/signed/velmora-$version-x64.exe"
[ "$(installed_version)" = "$version" ] || fail "the signed $version did not install"

signed_case() {  # signed_case NAME INSTALLER SERIAL EXPECTED_LOG
  case_name=$1
  new_installer=$2
  state 0 0
  publish "$3"
  run_updater
  log_says "$4"
}
signed_case unsigned_installer "$installers/$newer/velmora-$newer-x64.exe" 20 "installer refused: the signature does not verify"
still_old
signed_case other_signer "$installers/other/velmora-$newer-x64.exe" 21 "installer refused: the signer's key .* is not a pinned one"
still_old
signed_case pinned_signer "$installers/signed/velmora-$newer-x64.exe" 22 "installed $newer"
[ "$(installed_version)" = "$newer" ] || fail "the installer signed by the pinned signer was not installed"

case_name=
finish
echo "updater: the installer and the updater waited for the running client; the MSI installation was not updated;" \
     "a signing build's updater refused an unsigned installer and another signer's, installed the pinned signer's"
