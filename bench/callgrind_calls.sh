#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Instructions per call of the library's hot operations, counted by callgrind
# over the service stub (a service that does nothing), in a RelWithDebInfo
# build. Each operation runs COUNT times inside measured_loop; the loop alone
# (operation "none") is subtracted, so the figure is the call itself: the
# library and the empty service together.
#
# Usage: bench/callgrind_calls.sh [BUILD_DIR]   (default build-callgrind)
# COUNT (default 10000) sets the number of calls per operation.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-callgrind}
count=${COUNT:-10000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYXPTZ_BUILD_BENCH=ON \
    -DYXPTZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target callgrind_driver >/dev/null

driver=$build/bench/callgrind_driver

# Instructions counted inside measured_loop for one operation.
instructions() {
    out=$(LD_BIND_NOW=1 valgrind --tool=callgrind --toggle-collect=measured_loop \
        --callgrind-out-file=/dev/null "$driver" "$1" "$count" 2>&1) || {
        printf '%s\n' "$out" >&2
        exit 1
    }
    printf '%s\n' "$out" | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

baseline=$(instructions none)
printf '%-18s %s\n' operation instructions/call
for op in absolute_move continuous_stop moving_flag status field_of_view queue_request \
    goto_preset absolute_setter; do
    total=$(instructions "$op")
    printf '%-18s %s\n' "$op" "$(awk -v t="$total" -v b="$baseline" -v n="$count" \
        'BEGIN { printf "%.1f", (t - b) / n }')"
done
