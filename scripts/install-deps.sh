#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

groups=${*:-build test}
pkgs=()
for g in $groups; do
  case "$g" in
    build) pkgs+=(cmake ninja-build g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libicu-dev
                  libgtest-dev libgmock-dev nlohmann-json3-dev) ;;
    test)  pkgs+=(xvfb xdotool x11-utils imagemagick openssl python3 iproute2 util-linux openbox python3-gi gir1.2-gtk-3.0 hunspell-ru hunspell-en-us
                  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
                  wine wine64 python3-pefile) ;;
    fuzz)  pkgs+=(clang-16 libclang-rt-16-dev llvm-16 python3) ;;
    bench) pkgs+=(libbenchmark-dev libglib2.0-dev libcurl4-openssl-dev surf chromium) ;;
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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
