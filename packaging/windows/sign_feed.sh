#!/usr/bin/env bash
# Writes the signed update feed for one Windows release (README, "Updates on
# Windows"): the installer's address, size and SHA-256, a serial above every
# earlier one and an expiry, signed with Ed25519 by the vendor's feed key.
#   VELMORA_FEED_KEY   the private key (PEM, as `openssl genpkey -algorithm
#                      ed25519` writes it): a path to it, never in the repository
# Usage: sign_feed.sh INSTALLER URL SERIAL [DAYS] > update.txt
#   INSTALLER  the built velmora-<version>-x64.exe (its version is read from the name)
#   URL        where it will be served: https, on the feed's own host
#   SERIAL     a whole number above the last feed's (e.g. the date and time, 202612141530)
#   DAYS       how long the feed is valid, 14 by default; publish again before that
set -euo pipefail
installer=${1:?usage: sign_feed.sh INSTALLER URL SERIAL [DAYS]} url=${2:?URL} serial=${3:?SERIAL} days=${4:-14}
key=${VELMORA_FEED_KEY:?VELMORA_FEED_KEY names no private key file}
[ -r "$key" ] || { echo "sign_feed.sh: cannot read the key $key" >&2; exit 1; }
[ -f "$installer" ] || { echo "sign_feed.sh: no installer $installer" >&2; exit 1; }
[[ $(basename "$installer") =~ ^velmora-([0-9]+\.[0-9]+\.[0-9]+)-x64\.exe$ ]] ||
  { echo "sign_feed.sh: $installer is not named velmora-<version>-x64.exe" >&2; exit 2; }
version=${BASH_REMATCH[1]}
[[ $url =~ ^https://[a-z0-9.-]+(:[0-9]+)?/[!-~]*$ ]] || { echo "sign_feed.sh: $url is not a plain https address" >&2; exit 2; }
[[ $serial =~ ^[1-9][0-9]{0,18}$ ]] || { echo "sign_feed.sh: serial '$serial' is not a positive number" >&2; exit 2; }
[[ $days =~ ^[1-9][0-9]*$ ]] || { echo "sign_feed.sh: days '$days' is not a positive number" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "velmora-update-feed 1"
  echo "serial=$serial"
  echo "expires=$(( $(date +%s) + days * 86400 ))"
  echo "version=$version"
  echo "url=$url"
  echo "size=$(stat -c %s "$installer")"
  echo "sha256=$(sha256sum "$installer" | cut -d' ' -f1)"
} >"$work/body"
openssl pkeyutl -sign -inkey "$key" -rawin -in "$work/body" -out "$work/signature" 2>"$work/log" ||
  { echo "sign_feed.sh: signing failed:" >&2; cat "$work/log" >&2; exit 1; }
cat "$work/body"
echo "signature=$(od -An -v -tx1 "$work/signature" | tr -d ' \n')"
