#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Fuzzes every target under tests/fuzz/ with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer for SECONDS each (default 60), all targets at
# once, starting from the committed seed corpora. New inputs go to
# <build>/corpus/<target>/, findings to <build>/findings/; the committed
# corpora are only read. Prints the executions of each target and fails when
# a target found a crash, a leak or a broken check.
#
#   scripts/fuzz.sh [SECONDS]      build tree: $YXPTZ_FUZZ_BUILD or build-fuzz/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${YXPTZ_FUZZ_BUILD:-$root/build-fuzz}

# The targets: every tests/fuzz/fuzz_<name>.cpp with a corpus folder <name>/.
targets=()
for source in "$root"/tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    name=${name#fuzz_}
    [ -d "$root/tests/fuzz/$name" ] && targets+=("$name")
done

echo "=== fuzz: configure and build (clang, address,undefined)"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DYXPTZ_FUZZ=ON -DYXPTZ_SANITIZE=address,undefined >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1 ||
    { tail -50 "$build/build.log"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export G_SLICE=always-malloc
mkdir -p "$build/findings"
echo "=== fuzz: ${#targets[@]} targets, ${seconds} s each"
pids=()
for name in "${targets[@]}"; do
    mkdir -p "$build/corpus/$name"
    # Leaks of what GLib allocated while starting are told apart only by a
    # full stack (GLib keeps no frame pointers): the slow unwinder where a
    # target outgrows GLib's tables.
    unwind=""
    [ "$name" = package ] && unwind=":fast_unwind_on_malloc=0"
    ASAN_OPTIONS="$ASAN_OPTIONS$unwind" "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/findings/$name-" \
        "$build/corpus/$name" "$root/tests/fuzz/$name" >"$build/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/$name.log" | tail -1)
    printf '%-10s %12s executions %8s per second  %s\n' "$name" "${runs:-?}" "${rate:-?}" \
        "$([ "$status" -eq 0 ] && echo ok || echo "FAILED (exit $status)")"
    if [ "$status" -ne 0 ]; then
        failed=1
        grep -v '^zelmar (virtual camera)' "$build/$name.log" | tail -40
    fi
done
[ "$failed" -eq 0 ] || { echo "=== fuzz: findings in $build/findings/"; exit 1; }
echo "=== fuzz: nothing found"
