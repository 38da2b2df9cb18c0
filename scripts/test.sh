#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Checks every file's license with reuse lint, then builds libyxptz and runs
# every test four times: plain, under AddressSanitizer with
# UndefinedBehaviorSanitizer, under ThreadSanitizer, and the unit tests under
# valgrind's memcheck; then builds it for 32-bit and 64-bit ARM and runs every
# test there under qemu-user; last, it builds the Debian packages of this
# machine and of armhf and uses them (tests/deb/check.sh). Build trees go to
# build-test/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test

# YXPTZ_JOBS caps the parallel jobs on a shared machine.
jobs=${YXPTZ_JOBS:-$(nproc)}
export G_SLICE=always-malloc G_DEBUG=gc-friendly

run() {
    local name=$1
    shift
    local dir="$root/build-test/$name"
    local start=$SECONDS
    echo "=== $name: configure and build"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j "$jobs"
    echo "=== $name: test"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
    echo "=== $name: passed in $((SECONDS - start)) s"
}

# Every file states its copyright and license (REUSE): in a comment of its
# own, or, for files that cannot hold one, in .reuse/dep5.
echo "=== reuse lint"
(cd "$root" && reuse lint --quiet) || { (cd "$root" && reuse lint | tail -n 40); exit 1; }

mkdir -p "$root/build-test"
# The plain tree builds the benchmarks and the HTML reference of the public
# header too (the reference fails on any undocumented public symbol or
# scanner warning; docs.reference checks it installed).
run plain -DYXPTZ_BUILD_BENCH=ON -DYXPTZ_BUILD_DOCS=ON

run asan -DYXPTZ_SANITIZE=address,undefined
run tsan -DYXPTZ_SANITIZE=thread
run valgrind -DYXPTZ_VALGRIND=ON
# Fuzzing and coverage: every fuzz target for 30 s under libFuzzer with
# ASan+UBSan (its own clang tree), beside a --coverage tree that runs every
# test and prints line and branch coverage per folder. The corpus replay and
# the fault sweep run in each tree above as tests.
YXPTZ_FUZZ_BUILD="$root/build-test/fuzz" "$root/scripts/fuzz.sh" 30 >"$root/build-test/fuzz.log" 2>&1 &
fuzz_pid=$!
fuzz_status=0
YXPTZ_COVERAGE_BUILD="$root/build-test/coverage" "$root/scripts/coverage.sh" ||
    { wait "$fuzz_pid" || true; exit 1; }
wait "$fuzz_pid" || fuzz_status=$?
cat "$root/build-test/fuzz.log"
[ "$fuzz_status" -eq 0 ]

# The camera's processors: cross builds for armhf and aarch64, the whole suite
# under qemu-user (the sanitizers and valgrind run on the build machine only).
run armhf -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/armhf.cmake"
run aarch64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64.cmake"

# ---- Debian packages (tests/deb/): this machine's and the armhf packages,
# lintian-clean, each unpacked into a temporary root; an application built
# against it runs on the packaged virtual camera (armhf under qemu-arm).
echo "=== deb: build, unpack and use the packages"
deb_start=$SECONDS
YXPTZ_JOBS=$jobs "$root/tests/deb/check.sh" >"$root/build-test/deb.log" 2>&1 ||
    { tail -n 60 "$root/build-test/deb.log"; exit 1; }
echo "=== deb: passed in $((SECONDS - deb_start)) s"

echo "=== all test runs passed"
