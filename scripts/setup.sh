#!/usr/bin/env bash
# Installs what building and testing libyxptz needs on Debian 12, when it is
# missing. Needs root (or sudo) only when something must be installed.
set -euo pipefail

packages=(g++ cmake make pkg-config libglib2.0-dev libgtest-dev libgmock-dev libbenchmark-dev
          valgrind binutils clang-format)
packages+=(gi-docgen gobject-introspection libgirepository1.0-dev)  # the HTML reference of the header (docs target)
packages+=(abigail-tools)  # abidw/abidiff: the ABI baseline check

# The ARM trees: Debian's cross compilers, GLib, GoogleTest and the C++ runtime
# of each target architecture, and qemu-user to run the tests.
arm_arches=(armhf arm64)
packages+=(g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user)
for a in "${arm_arches[@]}"; do
    packages+=("libglib2.0-dev:$a" "libgtest-dev:$a" "libgmock-dev:$a" "libstdc++6:$a")
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Other builds on the machine may run apt at the same moment: wait for its lock.
apt=($sudo apt-get -o DPkg::Lock::Timeout=600)
# The ARM packages come from the target architectures' own package lists.
foreign=$(dpkg --print-foreign-architectures)
for a in "${arm_arches[@]}"; do
    grep -qx "$a" <<<"$foreign" || $sudo dpkg --add-architecture "$a"
done
"${apt[@]}" update
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
