#!/usr/bin/env bash
# Installs what building and testing libyxptz needs on Debian 12, when it is
# missing. Needs root (or sudo) only when something must be installed.
set -euo pipefail

packages=(g++ cmake make pkg-config libglib2.0-dev libgtest-dev libgmock-dev libbenchmark-dev
          valgrind binutils clang-format)
packages+=(clang libclang-rt-14-dev gcovr)  # fuzz targets (libFuzzer runtime) and coverage reports
packages+=(gi-docgen gobject-introspection libgirepository1.0-dev)  # the HTML reference of the header (docs target)
packages+=(abigail-tools)  # abidw/abidiff: the ABI baseline check
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
