#!/usr/bin/env bash
# publish-repo.sh [--valid-days N] REPO [DEB...]
#
# The vendor's apt repository, kept in the folder REPO (the master copy that is
# uploaded to the repository's address): adds the given packages to its pool,
# then writes every suite's indices again and signs them, with a Valid-Until N
# days ahead (7 to 14, default 10). Without packages it only signs again: run
# it at least once a week, or apt refuses the repository as expired.
#
# Where each package goes is read from the package itself: the suite and
# component from the apt source it carries, so the repository serves what the
# package asks for. A package whose keyring does not hold the signing key is
# refused (its users would refuse the repository). A published file never
# changes: a different package of the same name and version is refused.
#
# The signing key comes from outside the source tree, one of:
#   VELMORA_REPO_KEY=FINGERPRINT       a secret key in GNUPGHOME (or ~/.gnupg)
#   VELMORA_REPO_KEY_FILE=PATH         an exported secret key, imported into a
#                                      temporary keyring that is deleted after
#   VELMORA_REPO_KEY_PASSPHRASE_FILE=PATH   its passphrase, when it has one
#
# Layout: pool/SUITE/COMPONENT/v/velmora/*.deb,
# dists/SUITE/{Release,InRelease,Release.gpg}, dists/SUITE/COMPONENT/binary-ARCH/
# Packages(.gz), and at the top the last given package's keyring and apt source,
# for administrators who add the repository before installing.
set -euo pipefail

die() { echo "publish-repo: $*" >&2; exit 2; }

valid_days=10
while [ $# -gt 0 ]; do
  case "$1" in
    --valid-days) [ $# -ge 2 ] || die "--valid-days needs a number"; valid_days=$2; shift 2 ;;
    --) shift; break ;;
    -*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || die "usage: publish-repo.sh [--valid-days N] REPO [DEB...]"
[[ "$valid_days" =~ ^[0-9]+$ ]] && [ "$valid_days" -ge 7 ] && [ "$valid_days" -le 14 ] ||
  die "--valid-days must be 7 to 14, got '$valid_days'"
repo=$1; shift
for tool in apt-ftparchive gpg dpkg-deb gzip; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh package)"
done

work=$(mktemp -d)
cleanup() {
  [ -d "$work/gnupg" ] && gpgconf --homedir "$work/gnupg" --kill all 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The signing key, never one kept in the source tree.
tree=$(cd "$(dirname "$0")/../.." && pwd -P)
gpg_args=(--batch --no-tty)
if [ -n "${VELMORA_REPO_KEY_FILE:-}" ]; then
  [ -z "${VELMORA_REPO_KEY:-}" ] || die "set VELMORA_REPO_KEY or VELMORA_REPO_KEY_FILE, not both"
  [ -f "$VELMORA_REPO_KEY_FILE" ] || die "no key file '$VELMORA_REPO_KEY_FILE'"
  key_path=$(realpath "$VELMORA_REPO_KEY_FILE")
  # In the source tree only where git ignores it (a build folder): never a
  # file that could be committed.
  case "$key_path" in "$tree"/*)
    git -C "$tree" check-ignore -q "$key_path" 2>/dev/null ||
      die "the signing key must not be kept in the source tree ($key_path)" ;;
  esac
  mkdir -m 700 "$work/gnupg"
  export GNUPGHOME=$work/gnupg
  gpg "${gpg_args[@]}" --quiet --import "$key_path" 2>/dev/null || die "cannot import the key file '$key_path'"
  key=$(gpg "${gpg_args[@]}" --with-colons --list-secret-keys | awk -F: '$1 == "fpr" { print $10; exit }')
else
  [ -n "${VELMORA_REPO_KEY:-}" ] || die "no signing key: set VELMORA_REPO_KEY or VELMORA_REPO_KEY_FILE"
  key=$VELMORA_REPO_KEY
fi
if [ -n "${VELMORA_REPO_KEY_PASSPHRASE_FILE:-}" ]; then
  gpg_args+=(--pinentry-mode loopback --passphrase-file "$VELMORA_REPO_KEY_PASSPHRASE_FILE")
fi
# The primary key's fingerprint: what a package's keyring must hold.
fingerprint=$(gpg "${gpg_args[@]}" --with-colons --list-secret-keys -- "$key" 2>/dev/null |
              awk -F: '$1 == "fpr" { print $10; exit }' || true)
[ -n "$fingerprint" ] || die "no secret key '$key'"

field() { sed -n "s/^$2:[[:space:]]*//p" "$1" | head -n1; }

mkdir -p "$repo"
repo=$(cd "$repo" && pwd -P)
last=
for deb in "$@"; do
  [ -f "$deb" ] || die "no package '$deb'"
  name=$(dpkg-deb --field "$deb" Package) || die "'$deb' is not a Debian package"
  rm -rf "$work/root"
  mkdir "$work/root"
  dpkg-deb -x "$deb" "$work/root"
  sources=("$work"/root/etc/apt/sources.list.d/*.sources)
  [ -f "${sources[0]}" ] || die "'$deb' carries no apt source: it cannot be upgraded from a repository"
  suite=$(field "${sources[0]}" Suites)
  component=$(field "${sources[0]}" Components)
  keyring=$(field "${sources[0]}" Signed-By)
  [[ "$suite" =~ ^[a-z]+$ && "$component" =~ ^[a-z]+$ ]] ||
    die "'$deb': its apt source names suite '$suite' and component '$component', one word each expected"
  [ -f "$work/root$keyring" ] || die "'$deb': its apt source trusts $keyring, which it does not carry"
  gpg --batch --homedir "$work" --with-colons --show-keys "$work/root$keyring" 2>/dev/null |
    awk -F: '$1 == "fpr" { print $10 }' | grep -qx "$fingerprint" ||
    die "'$deb' does not trust the signing key $fingerprint (its keyring: $keyring)"

  pool=pool/$suite/$component/${name:0:1}/$name
  target=$repo/$pool/$(basename "$deb")
  if [ -e "$target" ]; then
    cmp -s "$deb" "$target" ||
      die "$pool/$(basename "$deb") is published with other contents; give the package a new version"
  else
    mkdir -p "$repo/$pool"
    cp "$deb" "$target.new"
    mv "$target.new" "$target"
    echo "publish-repo: added $pool/$(basename "$deb")"
  fi
  last=$work/root
done
# What an administrator fetches to add the repository by hand: the very files
# the package installs.
if [ -n "$last" ]; then
  install -m 644 "${sources[0]}" "$repo/$(basename "${sources[0]}")"
  install -m 644 "$last$keyring" "$repo/$(basename "$keyring")"
fi

[ -d "$repo/pool" ] || die "nothing to publish in '$repo': give the packages"
valid_seconds=$((valid_days * 86400))
# SHA-256 and SHA-512 only: apt trusts nothing weaker.
hashes=(-o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false)
for suite_dir in "$repo"/pool/*/; do
  suite=$(basename "$suite_dir")
  dists=$repo/dists/$suite
  components=() archs=()
  for c in "$suite_dir"*/; do components+=("$(basename "$c")"); done
  mapfile -t archs < <(find "$suite_dir" -name '*.deb' -exec dpkg-deb --field {} Architecture \; |
                       grep -vx all | sort -u)
  [ ${#archs[@]} -gt 0 ] || archs=(all)
  rm -rf "$work/dists"
  mkdir -p "$work/dists"
  for c in "${components[@]}"; do
    for arch in "${archs[@]}"; do
      index=$work/dists/$c/binary-$arch
      mkdir -p "$index"
      (cd "$repo" && apt-ftparchive "${hashes[@]}" --arch "$arch" packages "pool/$suite/$c") > "$index/Packages"
      gzip -9n -k "$index/Packages"
    done
  done
  apt-ftparchive "${hashes[@]}" \
    -o APT::FTPArchive::Release::Origin=Velmora -o APT::FTPArchive::Release::Label=Velmora \
    -o APT::FTPArchive::Release::Suite="$suite" -o APT::FTPArchive::Release::Codename="$suite" \
    -o APT::FTPArchive::Release::Architectures="${archs[*]}" \
    -o APT::FTPArchive::Release::Components="${components[*]}" \
    -o APT::FTPArchive::Release::ValidTime="$valid_seconds" \
    release "$work/dists" > "$work/Release"
  mv "$work/Release" "$work/dists/Release"
  gpg "${gpg_args[@]}" --local-user "$fingerprint" --digest-algo SHA512 \
      --clearsign --output "$work/dists/InRelease" "$work/dists/Release"
  gpg "${gpg_args[@]}" --local-user "$fingerprint" --digest-algo SHA512 \
      --armor --detach-sign --output "$work/dists/Release.gpg" "$work/dists/Release"
  # The suite is replaced whole, never left half written.
  mkdir -p "$repo/dists"
  rm -rf "$dists.old"
  [ -d "$dists" ] && mv "$dists" "$dists.old"
  mv "$work/dists" "$dists"
  rm -rf "$dists.old"
  echo "publish-repo: signed dists/$suite ($(field "$dists/Release" Valid-Until | sed 's/^/valid until /'))"
done
