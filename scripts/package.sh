#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Usage: scripts/package.sh [ARCH...]
#
# Builds the Debian packages of libyxptz with dpkg-buildpackage from a clean
# copy of the sources, one build per architecture (default: this machine's),
# and checks them with lintian. The .deb, .changes and .buildinfo files (and
# the source package) end up in build-deb/ (or $YXPTZ_DEB_BUILD), the build
# logs beside them.
#
# Every architecture gets every package. Any other than this machine's
# (armhf, arm64) is cross-built with the camera build's toolchain files,
# without tests (the cross trees of scripts/test.sh run them under qemu-user).
# The HTML reference is built once, natively, for all of them; the source
# package comes with this machine's build.
#
# The package version is the project's (project() in CMakeLists.txt): when
# the top entry of debian/changelog is older, the copy that is built gets a
# new entry for it; a newer one is an error.
#
# DEB_BUILD_OPTIONS is passed on (nocheck: no tests, which also drops their
# build dependencies); YXPTZ_JOBS caps the parallel jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${YXPTZ_DEB_BUILD:-$root/build-deb}
jobs=${YXPTZ_JOBS:-$(nproc)}
host=$(dpkg --print-architecture)
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=("$host")

for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null ||
        { echo "package.sh: $tool is missing: install dpkg-dev, debhelper and lintian" >&2; exit 1; }
done

# One version, from CMakeLists.txt.
version=$(sed -n 's/^project(libyxptz VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package.sh: no project version in CMakeLists.txt" >&2; exit 1; }
logged=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if dpkg --compare-versions "$logged" gt "$version"; then
    echo "package.sh: debian/changelog is at $logged, ahead of the project's $version (CMakeLists.txt)" >&2
    exit 1
fi

options_for() { # DEB_BUILD_OPTIONS of architecture $1: a cross build runs no tests
    local o=${DEB_BUILD_OPTIONS:-}
    [ "$1" = "$host" ] || [[ " $o " == *" nocheck "* ]] || o="nocheck${o:+ $o}"
    echo "$o"
}
profiles_for() { # the build profiles of architecture $1
    local p=()
    [ "$1" = "$host" ] || p+=(cross)
    [[ " $(options_for "$1") " != *" nocheck "* ]] || p+=(nocheck)
    [[ " ${DEB_BUILD_OPTIONS:-} " != *" nodoc "* ]] || p+=(nodoc)
    local IFS=,
    echo "${p[*]}"
}

rm -rf "$out"
mkdir -p "$out"
source="$out/source/libyxptz-$version"
mkdir -p "$source"

# A clean copy: the files git knows of (committed or not, but not ignored),
# or, outside a git checkout, everything but build trees and npm packages.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        tar -C "$root" --null --ignore-failed-read -T - -cf - | tar -C "$source" -xf -
else
    tar -C "$root" --exclude='./build*' --exclude=node_modules --exclude='./obj-*' -cf - . |
        tar -C "$source" -xf -
fi
if [ "$logged" != "$version" ]; then
    maintainer=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Maintainer)
    date=$(git -C "$root" log -1 --format=%aD 2>/dev/null || date -R)
    {
        printf 'libyxptz (%s) bookworm; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n\n' \
            "$version" "$version" "$maintainer" "$date"
        cat "$root/debian/changelog"
    } >"$source/debian/changelog"
fi

# The HTML reference, once, with the build machine's compiler.
reference=""
if [[ " ${DEB_BUILD_OPTIONS:-} " != *" nodoc "* ]]; then
    start=$SECONDS
    echo "=== reference: build natively"
    (cmake -S "$source" -B "$out/reference" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DYXPTZ_BUILD_TOOLS=OFF -DYXPTZ_BUILD_TESTS=OFF -DYXPTZ_WERROR=OFF &&
        cmake --build "$out/reference" -j "$jobs" --target docs) >"$out/reference.log" 2>&1 ||
        { tail -n 40 "$out/reference.log"; echo "package.sh: the reference failed: $out/reference.log" >&2; exit 1; }
    reference="$out/reference/docs/yxptz"
    echo "=== reference: built in $((SECONDS - start)) s"
fi

changes=()
for arch in "${arches[@]}"; do
    start=$SECONDS
    profiles=$(profiles_for "$arch")
    echo "=== $arch: dpkg-buildpackage${profiles:+ (profiles $profiles)}"
    work="$out/$arch"
    mkdir -p "$work"
    cp -a "$source" "$work/"
    # This machine's build makes the source package too.
    args=(--no-sign -J"$jobs")
    if [ "$arch" = "$host" ]; then
        args+=(--build=full)
    else
        args+=(--build=binary --host-arch="$arch")
    fi
    [ -z "$profiles" ] || args+=(--build-profiles="$profiles")
    env=(YXPTZ_DEB_REFERENCE="$reference" DEB_BUILD_OPTIONS="$(options_for "$arch")")
    if [ "$arch" != "$host" ]; then
        triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
        env+=(CC="$triplet-gcc" CXX="$triplet-g++")
    fi
    (cd "$work/libyxptz-$version" && env "${env[@]}" dpkg-buildpackage "${args[@]}") \
        >"$out/$arch.log" 2>&1 ||
        { tail -n 60 "$out/$arch.log"; echo "package.sh: the $arch build failed: $out/$arch.log" >&2; exit 1; }
    find "$work" -maxdepth 1 -type f -exec mv -t "$out/" {} +
    rm -rf "$work"
    changes+=("$out/libyxptz_${version}_$arch.changes")
    echo "=== $arch: built in $((SECONDS - start)) s"
done
rm -rf "$out/source" "$out/reference"

# No error and no warning; an override in debian/ says why it is one.
echo "=== lintian"
lintian --fail-on error,warning "${changes[@]}"
ls "$out"/*.deb
