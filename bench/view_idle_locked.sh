#!/bin/bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Two figures of a view without a page open: the PTZ service calls it makes
# while idle (ZELMAR_SIM_TRACE lines over IDLE seconds, after a first
# second to settle), and GET /api/state under wrk at one connection, first
# on a free camera, then while another process holds the camera's lock
# (flock on the state file's lock file) for the whole load.
#
# Usage: bench/view_idle_locked.sh [YXPTZ]
#   YXPTZ      the yxptz to run (default: bench/build.sh view builds one)
#   DURATION   seconds of each load (default 5)
#   IDLE       seconds of the idle count (default 2)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
duration=${DURATION:-5}
idle=${IDLE:-2}
yxptz=${1:-$("$here/build.sh" view)}
for program in wrk flock python3; do
    command -v "$program" >/dev/null ||
        { echo "view_idle_locked: $program is missing (Debian: wrk, util-linux, python3)" >&2; exit 1; }
done

# shellcheck source=bench/view_common.sh
. "$here/view_common.sh"
ZELMAR_SIM_TRACE="$work/trace" start_view "$yxptz"
address=$view_address

lines() { if [ -f "$work/trace" ]; then wc -l <"$work/trace"; else echo 0; fi; }
sleep 1
start=$(lines)
sleep "$idle"
echo "idle view: $(($(lines) - start)) service calls in ${idle} s ($start at start-up)"

# One load at one connection, summed up like bench/view_load.sh does.
load() {
    local out rate p50 p99 failed
    out=$(wrk -t 1 -c 1 -d "${duration}s" --latency "http://$address/api/state")
    read -r rate p50 p99 failed < <(wrk_figures <<<"$out")
    printf '%-16s %10s %9s %9s %7s\n' "$1" "$rate" "$p50" "$p99" "$failed"
}

echo "GET /api/state, wrk -c1, ${duration} s per load"
printf '%-16s %10s %9s %9s %7s\n' camera 'req/s' p50 p99 failed
load free
[ -e "$work/camera.state.lock" ] || { echo "view_idle_locked: no lock file" >&2; exit 1; }
flock "$work/camera.state.lock" sleep $((duration + 3)) &
holder_pid=$!
extra_pids=$holder_pid
sleep 0.5
load "lock held"
