#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Usage: tests/deb/check.sh
#
# Builds the Debian packages of this machine and of armhf with
# scripts/package.sh (without their tests, which the other trees run),
# unpacks each architecture's packages into a temporary root of its own with
# dpkg-deb -x, and uses that root as an application developer would:
#
# - the application of tests/install/app builds against it with pkg-config
#   and with CMake (for armhf with the cross compiler and the toolchain file)
#   and runs, on this machine or under qemu-arm, on the packaged virtual
#   camera, where it must store a preset and read it back;
# - the application's test shipped in libyxptz-dev's examples builds with
#   CMake and with pkg-config and passes (this machine only);
# - the packaged yxptz runs on the virtual camera, and on a platform's
#   libzelmar.so.1 without the virtual camera's test controls (the
#   benchmarks' service stub, built for the architecture).
#
# The packages go to build-test/deb/ (or $YXPTZ_DEB_BUILD).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${YXPTZ_DEB_BUILD:-$root/build-test/deb}
host=$(dpkg --print-architecture)
version=$(sed -n 's/^project(libyxptz VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
cross=armhf

DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" YXPTZ_DEB_BUILD="$out" \
    "$root/scripts/package.sh" "$host" "$cross"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "deb check: $*" >&2
    exit 1
}
echo 'APPNAME="deb_check"' >"$tmp/package.conf"

# The environment of a program on the virtual camera $1 (a state file in
# $tmp), fast, with nothing of the caller's camera settings.
camera_env=(env -u ZELMAR_SIM_CONFIG -u ZELMAR_SIM_FAIL -u ZELMAR_SIM_TRACE -u ZELMAR_SIM_CLOCK
    ZELMAR_SIM_TIME_SCALE=1000 YX_PACKAGE_CONF="$tmp/package.conf")

# Unpacks the packages of architecture $1 into $tmp/$1 and checks what they
# depend on and provide. Sets the root and its library folder, and the tools
# that build and run for the architecture: the compilers, pkg-config, the
# toolchain file's options and the emulator (none on this machine).
unpack() {
    local arch=$1
    sysroot="$tmp/$arch"
    triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
    libdir="$sysroot/usr/lib/$triplet"
    cc=cc cxx=c++ pkg_config=pkg-config toolchain=() emulator=()
    if [ "$arch" != "$host" ]; then
        cc=$triplet-gcc cxx=$triplet-g++ pkg_config=$triplet-pkg-config
        local cpu=${triplet%%-*}
        [ "$cpu" != arm ] || cpu=armhf
        toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$cpu.cmake")
        emulator=("qemu-${triplet%%-*}" -L /)
    fi
    for deb in "$out"/*_"${version}_$arch".deb; do
        [[ "$deb" == *-dbgsym_* ]] || dpkg-deb -x "$deb" "$sysroot"
    done
    # On a camera the platform provides the service and package libraries:
    # the library and the command depend on them by the virtual name, never
    # on the stand-ins.
    local package depends
    for package in libyxptz1 yxptz; do
        depends=$(dpkg-deb -f "$out/${package}_${version}_$arch.deb" Depends)
        [[ "$depends" != *yxptz-virtual-camera* ]] || fail "$arch: $package depends on the virtual camera: $depends"
        [[ "$depends" == *yxptz-camera-platform* ]] || fail "$arch: $package does not depend on yxptz-camera-platform: $depends"
    done
    local provides
    provides=$(dpkg-deb -f "$out/yxptz-virtual-camera_${version}_$arch.deb" Provides)
    [ "$provides" = yxptz-camera-platform ] || fail "$arch: yxptz-virtual-camera provides '$provides'"
}

# Runs the application $2 built against the root on the packaged libraries,
# on a camera of its own, and checks what it printed.
run_app() {
    local name=$1 app=$2
    # Every library of ours comes from the root: the loader's own list (set
    # for the emulated program alone, not for qemu).
    local from trace=(env LD_TRACE_LOADED_OBJECTS=1)
    [ ${#emulator[@]} -eq 0 ] || trace=("${emulator[@]}" -E LD_TRACE_LOADED_OBJECTS=1)
    from=$(LD_LIBRARY_PATH="$libdir" "${trace[@]}" "$app" |
        awk '/lib(yxptz|zelmar|yxpackage)\.so/ { print $3 }')
    [ "$(printf '%s\n' "$from" | grep -c "^$libdir/")" -eq 3 ] ||
        fail "$name: the libraries do not all come from the packages:"$'\n'"$from"
    local output
    output=$("${camera_env[@]}" ZELMAR_SIM_STATE="$tmp/$name.state" LD_LIBRARY_PATH="$libdir" \
        "${emulator[@]}" "$app" gate) || fail "$name: the application failed: $output"
    [ "$output" = "libyxptz $version: preset 1 is \"gate\"" ] || fail "$name: the application printed: $output"
    echo "deb check: $name: $output"
}

# Builds the C file $1 into $2 with the packaged pkg-config modules $3...
build_pkgconfig() {
    local source=$1 binary=$2
    shift 2
    mkdir -p "$(dirname "$binary")"
    # shellcheck disable=SC2046 # pkg-config's flags are words
    "$cc" -std=c99 -Wall -Wextra -Werror "$source" -o "$binary" \
        $(PKG_CONFIG_PATH="$libdir/pkgconfig" "$pkg_config" --cflags --libs "$@")
}
# Configures and builds the CMake project $1 in $2 against the root, with
# the toolchain file of a cross build; further arguments go to cmake.
build_cmake() {
    local source=$1 build=$2
    shift 2
    if ! { cmake -S "$source" -B "$build" "${toolchain[@]}" -DCMAKE_PREFIX_PATH="$sysroot/usr" "$@" &&
        cmake --build "$build"; } >"$build.log" 2>&1; then
        cat "$build.log"
        fail "the CMake build of $source failed"
    fi
}
# The CMake build in $1 found libyxptz's CMake package in the root.
expect_packaged_cmake_package() {
    grep -q "yxptz_DIR:PATH=$libdir/cmake/yxptz" "$1/CMakeCache.txt" ||
        fail "CMake found another yxptz package: $(grep yxptz_DIR "$1/CMakeCache.txt")"
}

# The packaged yxptz finds its libraries and package.conf from where it lies,
# and runs a query on the virtual camera; on a platform's libzelmar.so.1 it
# runs the query as well, and `sim` says that it needs the virtual camera.
check_command() {
    local arch=$1 yxptz=("${emulator[@]}" "$sysroot/usr/bin/yxptz") output
    output=$("${yxptz[@]}" --version) || fail "$arch: yxptz --version failed: $output"
    [ "$output" = "yxptz $version" ] || fail "$arch: yxptz --version: $output"
    output=$("${camera_env[@]}" ZELMAR_SIM_STATE="$tmp/yxptz-$arch.state" "${yxptz[@]}" info) ||
        fail "$arch: yxptz info failed: $output"

    local stub="$tmp/platform-$arch/libzelmar.so.1"
    mkdir -p "$(dirname "$stub")"
    # shellcheck disable=SC2046 # pkg-config's flags are words
    "$cxx" -std=c++20 -O1 -shared -fPIC -Wl,-soname,libzelmar.so.1 -o "$stub" \
        -I"$root/bench" -I"$sysroot/usr/include" "$root/bench/zelmar_stub.cpp" \
        $("$pkg_config" --cflags --libs glib-2.0)
    output=$(ZELMAR_SIM_CLOCK=manual LD_LIBRARY_PATH="$(dirname "$stub")" "${yxptz[@]}" status) ||
        fail "$arch: yxptz status on a platform library failed: $output"
    [[ "$output" == *"moving  no"* ]] || fail "$arch: yxptz status on a platform library: $output"
    if output=$(LD_LIBRARY_PATH="$(dirname "$stub")" "${yxptz[@]}" sim time 2>&1); then
        fail "$arch: yxptz sim time ran on a platform library: $output"
    fi
    [[ "$output" == *"needs the virtual camera"* ]] || fail "$arch: yxptz sim time on a platform library: $output"
    echo "deb check: $arch: yxptz runs on the virtual camera and on a platform library"
}

app_source="$root/tests/install/app"

# ---- This machine.
unpack "$host"
build_pkgconfig "$app_source/preset_app.c" "$tmp/pkgconfig/preset_app" yxptz
run_app pkgconfig "$tmp/pkgconfig/preset_app"
build_cmake "$app_source" "$tmp/cmake"
expect_packaged_cmake_package "$tmp/cmake"
run_app cmake "$tmp/cmake/preset_app"

# The application's test shipped with the examples, both ways.
app_test="$sysroot/usr/share/doc/libyxptz-dev/examples/app_test"
[ -f "$app_test/test_app.c" ] || fail "libyxptz-dev has no examples/app_test"
for mode in cmake pkgconfig; do
    options=()
    [ "$mode" = cmake ] || options=(-DUSE_PKG_CONFIG=ON)
    PKG_CONFIG_PATH="$libdir/pkgconfig" build_cmake "$app_test" "$tmp/app_test-$mode" "${options[@]}"
    [ "$mode" != cmake ] || expect_packaged_cmake_package "$tmp/app_test-$mode"
    output=$(LD_LIBRARY_PATH="$libdir" ctest --test-dir "$tmp/app_test-$mode" --output-on-failure 2>&1) ||
        fail "the shipped application's test ($mode) failed: $output"
done
echo "deb check: the shipped application's test builds with CMake and pkg-config and passes"

# The virtual camera's manual, as man finds it in the packages.
MANPATH="$sysroot/usr/share/man" man -w 7 yxptz-virtual-camera >/dev/null ||
    fail "yxptz-virtual-camera has no man page yxptz-virtual-camera(7)"
echo "deb check: man 7 yxptz-virtual-camera finds the packaged page"
check_command "$host"

# ---- armhf, with the cross compiler, under qemu-arm.
unpack "$cross"
build_pkgconfig "$app_source/preset_app.c" "$tmp/$cross-pkgconfig/preset_app" yxptz
run_app "$cross-pkgconfig" "$tmp/$cross-pkgconfig/preset_app"
build_cmake "$app_source" "$tmp/$cross-cmake"
expect_packaged_cmake_package "$tmp/$cross-cmake"
run_app "$cross-cmake" "$tmp/$cross-cmake/preset_app"
check_command "$cross"
echo "deb check: the packages build, install and run"
