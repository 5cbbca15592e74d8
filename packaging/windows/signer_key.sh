#!/usr/bin/env bash
# Prints the SHA-256 of a code-signing certificate's public key
# (SubjectPublicKeyInfo, DER) as VELMORA_UPDATE_SIGNER_KEYS takes it: the
# updater installs only installers whose Authenticode signer has this key.
# Usage: signer_key.sh CERT.pem|CERT.p12   (a .p12's password: VELMORA_SIGN_PASSWORD)
set -euo pipefail
cert=${1:?usage: signer_key.sh CERT.pem|CERT.p12}
case $cert in
  *.p12|*.pfx)
    work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
    (umask 077 && printf '%s' "${VELMORA_SIGN_PASSWORD:-}" >"$work/password")
    openssl pkcs12 -in "$cert" -passin "file:$work/password" -nokeys -clcerts -out "$work/cert.pem"
    cert=$work/cert.pem ;;
esac
openssl x509 -in "$cert" -noout -pubkey | openssl pkey -pubin -outform DER | sha256sum | cut -d' ' -f1
