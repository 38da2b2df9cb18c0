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

work=$(mktemp -d)
view_pid=""
holder_pid=""
cleanup() {
    for pid in $holder_pid $view_pid; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
export ZELMAR_SIM_STATE="$work/camera.state"
unset YX_PACKAGE_CONF ZELMAR_SIM_CONFIG ZELMAR_SIM_FAIL

ZELMAR_SIM_TRACE="$work/trace" "$yxptz" view --port 0 >"$work/view.out" 2>"$work/view.err" &
view_pid=$!
for _ in $(seq 300); do
    [ -s "$work/view.out" ] && break
    kill -0 "$view_pid" 2>/dev/null || { cat "$work/view.err" >&2; exit 1; }
    sleep 0.1
done
address=$(sed -n '1s|^http://\([^/]*\)/$|\1|p' "$work/view.out")
[ -n "$address" ] || { echo "view_idle_locked: no address from yxptz view" >&2; exit 1; }

lines() { if [ -f "$work/trace" ]; then wc -l <"$work/trace"; else echo 0; fi; }
sleep 1
start=$(lines)
sleep "$idle"
echo "idle view: $(($(lines) - start)) service calls in ${idle} s ($start at start-up)"

# One load at one connection, summed up like bench/view_load.sh does.
load() {
    local out
    out=$(wrk -t 1 -c 1 -d "${duration}s" --latency "http://$address/api/state")
    WRK_OUT=$out python3 - "$1" <<'PY'
import os, re, sys
out = os.environ["WRK_OUT"]
def find(pattern, default="-"):
    match = re.search(pattern, out, re.M)
    return match.group(1) if match else default
rate = float(find(r"^Requests/sec:\s+([0-9.]+)", "0"))
bad = int(find(r"Non-2xx or 3xx responses:\s+(\d+)", "0"))
errors = find(r"Socket errors: (.*)$", "")
failed = bad + sum(int(n) for n in re.findall(r"\d+", errors))
p50 = find(r"^\s+50%\s+(\S+)")
p99 = find(r"^\s+99%\s+(\S+)")
print(f"{sys.argv[1]:<16} {rate:>10.0f} {p50:>9} {p99:>9} {failed:>7}")
PY
}

echo "GET /api/state, wrk -c1, ${duration} s per load"
printf '%-16s %10s %9s %9s %7s\n' camera 'req/s' p50 p99 failed
load free
[ -e "$work/camera.state.lock" ] || { echo "view_idle_locked: no lock file" >&2; exit 1; }
flock "$work/camera.state.lock" sleep $((duration + 3)) &
holder_pid=$!
sleep 0.5
load "lock held"
