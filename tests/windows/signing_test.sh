#!/usr/bin/env bash
# Authenticode signing with a throwaway certificate: a test CA and a
# code-signing certificate made here with openssl, given to the installers'
# build through the environment. osslsigncode verifies, against that CA, the
# installer, the MSI, and, installed under Wine from the signed installer,
# the program and its uninstaller. Without a certificate nothing is signed;
# with a wrong password the build stops and leaves no installer behind.
# Usage: signing_test.sh WINE MAKE_INSTALLERS VERSION EXE LOADER ICON IDENTIFIER UNSIGNED_INSTALLER UNSIGNED_MSI
#        (WINEPREFIX set)
set -euo pipefail
wine=$1 make_installers=$2 version=$3 exe=$4 loader=$5 icon=$6 identifier=$7 unsigned_installer=$8 unsigned_msi=$9
. "$(dirname "$0")/wine_lib.sh"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Velmora Test CA" \
  -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Velmora Test Signer" 2>/dev/null
printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext -out signer.pem 2>/dev/null
password='pass phrase with spaces'
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout "pass:$password" -out signer.p12

verify() {  # verify FILE WHAT
  if osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >"$work/verify.log" 2>&1 &&
     grep -q 'Signature verification: ok' "$work/verify.log"; then
    echo "[$2] signed and verified: $(grep -m1 'Subject:' "$work/verify.log" | sed 's/^[[:space:]]*//')"
  else
    fail "$2 ($1) does not verify: $(tail -n 3 "$work/verify.log")"
  fi
}

case_name=unsigned
[ -n "${VELMORA_BUILD_SIGNS:-}" ] ||  # the build was given no certificate
for f in "$unsigned_installer" "$unsigned_msi"; do
  if osslsigncode verify -CAfile ca.pem -in "$f" >/dev/null 2>&1; then fail "$f is signed without a certificate"; fi
done

case_name=wrong-password
if VELMORA_SIGN_PKCS12=$work/signer.p12 VELMORA_SIGN_PASSWORD=wrong \
   bash "$make_installers" "$version" "$exe" "$loader" "$icon" "$identifier" "$work/refused" >refused.log 2>&1; then
  fail "the build went on with a wrong password"
fi
[ -z "$(ls -A refused 2>/dev/null)" ] || fail "a wrong password left files behind: $(ls refused)"

case_name=signed
VELMORA_SIGN_PKCS12=$work/signer.p12 VELMORA_SIGN_PASSWORD=$password \
  bash "$make_installers" "$version" "$exe" "$loader" "$icon" "$identifier" "$work/signed" >signed.log 2>&1 ||
  { cat signed.log; fail "the signed build failed"; finish; }
verify "signed/velmora-$version-x64.exe" installer
verify "signed/velmora-$version.msi" MSI

fresh_prefix
nsis_silent "signed/velmora-$version-x64.exe" || fail "the signed installer ended with status $?"
dir="$(unix_path "$(win_env LOCALAPPDATA)")/Programs/Velmora"
verify "$dir/velmora.exe" "installed program"
verify "$dir/uninstall.exe" "installed uninstaller"
case_name=
finish
