#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Builds the yxptz command for the scripts beside this one and prints the
# path of the binary: RelWithDebInfo, without the tests, in
# build-bench/view (with its view) or build-bench/noview
# (-DYXPTZ_BUILD_VIEW=OFF). BENCH_BUILD sets another folder than build-bench.
#
# Usage: bench/build.sh view|noview
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
    view) with_view=ON ;;
    noview) with_view=OFF ;;
    *)
        echo "usage: $0 view|noview" >&2
        exit 2
        ;;
esac
build=${BENCH_BUILD:-$root/build-bench}/$1
mkdir -p "$(dirname "$build")"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYXPTZ_BUILD_TESTS=OFF \
    -DYXPTZ_BUILD_VIEW=$with_view >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 1
}
cmake --build "$build" -j8 --target yxptz_cli >"$build.build.log" 2>&1 || {
    tail -n 40 "$build.build.log" >&2
    exit 1
}
echo "$build/tools/yxptz/yxptz"
