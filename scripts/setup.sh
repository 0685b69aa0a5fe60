#!/usr/bin/env bash
# Installs what the cross build and the Wine test run need on Debian 12.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++-mingw-w64-i686 googletest cppcheck
  wine wine32:i386 xvfb xauth x11-apps imagemagick
  fonts-ipafont-gothic locales
  dpkg-dev nasm tcl libz-mingw-w64-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Without a generated Japanese locale Wine falls back to code page 1252; part
# of the suite runs under en_US.UTF-8 on purpose, to see that code page 1252.
missing_locales=()
for locale_name in ja_JP en_US; do
  locale -a 2>/dev/null | grep -qi "^${locale_name}\.utf-\?8$" || missing_locales+=("$locale_name")
done
if ((${#missing_locales[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "the locales ${missing_locales[*]} (UTF-8) are not generated; run this script as root" >&2
    exit 1
  fi
  for locale_name in "${missing_locales[@]}"; do
    sed -i "s/^# *\(${locale_name}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${locale_name}.UTF-8 UTF-8" /etc/locale.gen || echo "${locale_name}.UTF-8 UTF-8" >> /etc/locale.gen
  done
  locale-gen >/dev/null
fi

# Libraries built from Debian's source packages for the cross build (never kept
# in the repository): unpacked into build-deps/src, which the build reads.
source "$(dirname "$0")/debian-source.sh"
for source_package in libjpeg-turbo sqlite3; do
  fetch_debian_source "$source_package" "$(dirname "$0")/../build-deps/src"
done
