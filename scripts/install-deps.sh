#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

groups=${*:-build test}
pkgs=()
for g in $groups; do
  case "$g" in
    build) pkgs+=(cmake ninja-build g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libicu-dev
                  libgtest-dev libgmock-dev nlohmann-json3-dev dpkg-dev libssl-dev) ;;
    test)  pkgs+=(xvfb xdotool x11-utils imagemagick openssl python3 iproute2 util-linux bubblewrap xdg-dbus-proxy openbox python3-gi gir1.2-gtk-3.0 hunspell-ru hunspell-en-us
                  dbus-daemon at-spi2-core gir1.2-atspi-2.0 gsettings-desktop-schemas xsettingsd
                  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
                  wine wine64 python3-pefile) ;;
    fuzz)  pkgs+=(clang-16 libclang-rt-16-dev llvm-16 python3) ;;
    bench) pkgs+=(libbenchmark-dev libglib2.0-dev libcurl4-openssl-dev surf chromium) ;;
    package) pkgs+=(file lintian desktop-file-utils appstream nsis msitools wixl gir1.2-libmsi-1.0 python3-gi osslsigncode
                    apt-utils gpg diffoscope-minimal) ;;
    *) echo "install-deps: unknown group '$g'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
# Another installation may be running (an update, a second copy of this
# script): wait for the package manager's locks instead of failing at once.
lock_wait=(-o DPkg::Lock::Timeout=900)
# apt-get update takes the package lists' lock, which apt (2.6, Debian 12) does
# not wait for even with that option: try again while that lock stopped it.
for try in $(seq 1 90); do
  if out=$($SUDO apt-get "${lock_wait[@]}" update -qq 2>&1); then break; fi
  if ! grep -q 'Could not get lock' <<<"$out" || [ "$try" -eq 90 ]; then
    printf '%s\n' "$out" >&2
    exit 1
  fi
  [ "$try" -eq 1 ] && echo "install-deps: another installation holds the package lists; waiting" >&2
  sleep 10
done
$SUDO apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
