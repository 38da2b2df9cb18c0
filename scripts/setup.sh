#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs what a purpose needs on Debian 12, when it is missing. Needs root
# (or sudo) only when something must be installed.
#
#   scripts/setup.sh [PURPOSE]
#
#   demo     the library, the stand-ins and the yxptz command with its web
#            view: a C++ compiler, CMake, GLib and libmicrohttpd
#            (scripts/demo.sh)
#   build    a default build: the same (the default)
#   package  a build, the Debian packaging tools and the build dependencies
#            of scripts/package.sh on this machine
#   test     everything scripts/test.sh runs: the above, GoogleTest, the
#            benchmarks, valgrind, clang and its fuzzing runtime, coverage,
#            the HTML reference, the ABI tools, reuse, Chromium and the
#            browser test's npm packages, and the armhf and aarch64 cross
#            builds under qemu-user
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
purpose=${1:-build}

# yxptz view: HTTP (libmicrohttpd) and the page's GResource
# (glib-compile-resources).
demo=(g++ cmake make pkg-config libglib2.0-dev libmicrohttpd-dev libglib2.0-dev-bin)
build=("${demo[@]}")
# scripts/package.sh for this machine: the packaging tools and the source
# package's build dependencies (the reference, and the tests it runs unless
# nocheck); the ARM packages need the cross toolchains of the test set.
package=("${build[@]}" debhelper dpkg-dev fakeroot lintian build-essential)
package+=(gi-docgen gobject-introspection libgirepository1.0-dev)  # the HTML reference (docs target)
package+=(libgtest-dev libgmock-dev)
package+=(man-db)  # man -w and groff: the manuals checked, installed and in the package
package+=(abigail-tools)  # abidw/abidiff: the ABI baseline check
package+=(libjson-glib-dev)  # the view tests read its answers with json-glib
test=("${package[@]}" libbenchmark-dev valgrind binutils clang-format)
test+=(clang libclang-rt-14-dev gcovr)  # fuzz targets (libFuzzer runtime) and coverage reports
test+=(reuse)  # reuse lint: the licence of every file
test+=(chromium)  # the view's browser test
test+=(wrk hyperfine nginx-light)  # the view's load benchmark and the server it is set beside
test+=(shellcheck)  # cli.shellcheck: the completion and the scripts
# The ARM trees: Debian's cross compilers, GLib, GoogleTest and the C++ runtime
# of each target architecture, and qemu-user to run the tests.
arm_arches=(armhf arm64)
test+=(g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user)
for a in "${arm_arches[@]}"; do
    test+=("libglib2.0-dev:$a" "libgtest-dev:$a" "libgmock-dev:$a" "libstdc++6:$a")
    # yxptz view: libmicrohttpd (Multi-Arch: same), and json-glib for the
    # view's tests.
    test+=("libmicrohttpd-dev:$a" "libjson-glib-dev:$a")
done

case $purpose in
    demo) packages=("${demo[@]}") ;;
    build) packages=("${build[@]}") ;;
    package) packages=("${package[@]}") ;;
    test)
        packages=("${test[@]}")
        # The browser test's Node.js and npm: Debian's, unless the machine has its own.
        command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
        ;;
    *)
        echo "usage: $0 [demo|build|package|test]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing for $purpose: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # The ARM packages come from the target architectures' own package lists.
    if [ "$purpose" = test ]; then
        for a in "${arm_arches[@]}"; do
            dpkg --print-foreign-architectures | grep -qx "$a" || $sudo dpkg --add-architecture "$a"
        done
    fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends "${missing[@]}"
fi

# yxptz view's browser test: puppeteer-core at the version of its lockfile,
# without a browser of its own (it drives Debian's chromium).
if [ "$purpose" = test ]; then
    browser_test="$root/tests/view/browser"
    if ! cmp -s "$browser_test/package-lock.json" "$browser_test/node_modules/.yxptz-lock"; then
        echo "Installing the browser test's npm packages"
        (cd "$browser_test" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
        cp "$browser_test/package-lock.json" "$browser_test/node_modules/.yxptz-lock"
    fi
fi
