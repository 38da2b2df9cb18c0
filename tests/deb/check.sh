#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Usage: tests/deb/check.sh
#
# Builds this machine's Debian packages with scripts/package.sh (without
# their tests, which the other trees run), unpacks them into a temporary root
# with dpkg-deb -x, and builds the application of tests/install/app against
# that root with pkg-config and with CMake; each build runs on the packaged
# virtual camera and must store a preset and read it back. A program using
# the camera's test controls (zelmar-sim.h) builds both ways too, and the
# packaged yxptz runs there. The packages go to build-test/deb/ (or
# $YXPTZ_DEB_BUILD).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${YXPTZ_DEB_BUILD:-$root/build-test/deb}
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(sed -n 's/^project(libyxptz VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")

DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" YXPTZ_DEB_BUILD="$out" \
    "$root/scripts/package.sh" "$arch"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "deb check: $*" >&2
    exit 1
}

# On a camera the platform provides the service and package libraries: the
# library depends on them by the virtual name, never on the stand-ins.
depends=$(dpkg-deb -f "$out/libyxptz1_${version}_$arch.deb" Depends)
[[ "$depends" != *yxptz-virtual-camera* ]] || fail "libyxptz1 depends on the virtual camera: $depends"
[[ "$depends" == *yxptz-camera-platform* ]] || fail "libyxptz1 does not depend on yxptz-camera-platform: $depends"
provides=$(dpkg-deb -f "$out/yxptz-virtual-camera_${version}_$arch.deb" Provides)
[ "$provides" = yxptz-camera-platform ] || fail "yxptz-virtual-camera provides '$provides'"

sysroot="$tmp/root"
for deb in "$out"/*_"${version}_$arch".deb; do
    [[ "$deb" == *-dbgsym_* ]] || dpkg-deb -x "$deb" "$sysroot"
done
libdir="$sysroot/usr/lib/$multiarch"

# Runs an application built against the root on the packaged libraries, on a
# camera of its own, and checks what it printed.
run_app() {
    local name=$1 app=$2
    # Every library of ours comes from the root.
    local from
    from=$(LD_LIBRARY_PATH="$libdir" ldd "$app" | awk '/lib(yxptz|zelmar|yxpackage)\.so/ { print $3 }')
    [ "$(printf '%s\n' "$from" | grep -c "^$libdir/")" -eq 3 ] ||
        fail "$name: the libraries do not all come from the packages:"$'\n'"$from"
    echo 'APPNAME="deb_check"' >"$tmp/package.conf"
    local output
    output=$(env -u ZELMAR_SIM_CONFIG -u ZELMAR_SIM_FAIL -u ZELMAR_SIM_TRACE \
        ZELMAR_SIM_STATE="$tmp/$name.state" ZELMAR_SIM_TIME_SCALE=1000 \
        YX_PACKAGE_CONF="$tmp/package.conf" LD_LIBRARY_PATH="$libdir" "$app" gate) ||
        fail "$name: the application failed: $output"
    [ "$output" = "libyxptz $version: preset 1 is \"gate\"" ] || fail "$name: the application printed: $output"
    echo "deb check: $name: $output"
}

# Builds the C file $1 into $2 with the packaged pkg-config module $3.
build_pkgconfig() {
    mkdir -p "$(dirname "$2")"
    # shellcheck disable=SC2046 # pkg-config's flags are words
    cc -std=c99 -Wall -Wextra -Werror "$1" -o "$2" \
        $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs "$3")
}
# Configures and builds the CMake project $1 in $2 against the root.
build_cmake() {
    if ! { cmake -S "$1" -B "$2" -DCMAKE_PREFIX_PATH="$sysroot/usr" &&
        cmake --build "$2"; } >"$2.log" 2>&1; then
        cat "$2.log"
        fail "the CMake build of $1 failed"
    fi
}

app_source="$root/tests/install/app"
build_pkgconfig "$app_source/preset_app.c" "$tmp/pkgconfig/preset_app" yxptz
run_app pkgconfig "$tmp/pkgconfig/preset_app"

build_cmake "$app_source" "$tmp/cmake"
grep -q "yxptz_DIR:PATH=$libdir/cmake/yxptz" "$tmp/cmake/CMakeCache.txt" ||
    fail "CMake found another yxptz package: $(grep yxptz_DIR "$tmp/cmake/CMakeCache.txt")"
run_app cmake "$tmp/cmake/preset_app"

# The virtual camera's test controls, through pkg-config and CMake.
sim_source="$root/tests/deb/sim_app"
build_pkgconfig "$sim_source/sim_app.c" "$tmp/sim/pkgconfig" zelmar-sim
build_cmake "$sim_source" "$tmp/sim/build"
for sim in "$tmp/sim/pkgconfig" "$tmp/sim/build/sim_app"; do
    output=$(ZELMAR_SIM_CLOCK=manual LD_LIBRARY_PATH="$libdir" "$sim") || fail "$sim failed: $output"
    [ "$output" = "manual clock: yes" ] || fail "$sim printed: $output"
done
echo "deb check: the test controls build with pkg-config and CMake"

# The command finds its libraries and package.conf from where it lies.
info=$(env -u ZELMAR_SIM_CONFIG ZELMAR_SIM_STATE="$tmp/yxptz.state" "$sysroot/usr/bin/yxptz" info) ||
    fail "yxptz info failed: $info"
[ "$("$sysroot/usr/bin/yxptz" --version)" = "yxptz $version" ] || fail "yxptz --version: $("$sysroot/usr/bin/yxptz" --version)"
echo "deb check: the packages build, install and run"
