#!/usr/bin/env bash
# Feed keys (README, "Updates on Windows").
#   feed_key.sh new FILE     makes an Ed25519 private key in FILE (mode 0600);
#                            keep it off the build machines and out of the repository
#   feed_key.sh public FILE  prints its public half as the 64 hex digits that
#                            VELMORA_UPDATE_PUBLIC_KEYS takes
set -euo pipefail
case ${1:-} in
  new) [ ! -e "${2:?FILE}" ] || { echo "feed_key.sh: $2 exists" >&2; exit 1; }
       (umask 077 && openssl genpkey -algorithm ed25519 -out "$2") ;;
  public) openssl pkey -in "${2:?FILE}" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'; echo ;;
  *) echo "usage: feed_key.sh new|public FILE" >&2; exit 2 ;;
esac
