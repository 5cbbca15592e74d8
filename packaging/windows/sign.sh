#!/usr/bin/env bash
# Authenticode-signs a Windows file in place (SHA-256) with the certificate
# named by the environment:
#   VELMORA_SIGN_PKCS12         the PKCS#12 file (certificate, chain, key)
#   VELMORA_SIGN_PASSWORD       its password (may be empty)
#   VELMORA_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping server
# The password goes to osslsigncode through a private temporary file, so it
# never appears on a command line.
# Usage: sign.sh FILE
set -euo pipefail
file=${1:?usage: sign.sh FILE}
pkcs12=${VELMORA_SIGN_PKCS12:?VELMORA_SIGN_PKCS12 names no certificate}
[ -r "$pkcs12" ] || { echo "sign.sh: cannot read the certificate $pkcs12" >&2; exit 1; }
[ -n "${VELMORA_SIGN_PASSWORD+set}" ] ||
  { echo "sign.sh: VELMORA_SIGN_PASSWORD is not set (set it empty for a certificate without one)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(umask 077 && printf '%s' "$VELMORA_SIGN_PASSWORD" >"$work/password")
args=(sign -pkcs12 "$pkcs12" -readpass "$work/password" -h sha256 -n Velmora)
if [ -n "${VELMORA_SIGN_TIMESTAMP_URL:-}" ]; then args+=(-ts "$VELMORA_SIGN_TIMESTAMP_URL"); fi
if ! osslsigncode "${args[@]}" -in "$file" -out "$work/signed" >"$work/log" 2>&1; then
  echo "sign.sh: signing $file failed:" >&2
  cat "$work/log" >&2
  exit 1
fi
mv -f "$work/signed" "$file"
