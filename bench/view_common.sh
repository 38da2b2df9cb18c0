# shellcheck shell=bash
# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Sourced by the view's benchmarks: a temporary folder with a camera of its
# own, the view started on it, and wrk's figures read back. Sets work,
# view_pid and view_address; the caller adds its own pids to extra_pids.

work=$(mktemp -d)
view_pid=""
extra_pids=""
cleanup() {
    for pid in $extra_pids $view_pid; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
export ZELMAR_SIM_STATE="$work/camera.state"
unset YX_PACKAGE_CONF ZELMAR_SIM_CONFIG ZELMAR_SIM_FAIL

# Starts `$1 view` on a free port (the variables given before the call go
# with it); its first line is its address.
start_view() {
    "$1" view --port 0 >"$work/view.out" 2>"$work/view.err" &
    view_pid=$!
    for _ in $(seq 300); do
        [ -s "$work/view.out" ] && break
        kill -0 "$view_pid" 2>/dev/null || { cat "$work/view.err" >&2; exit 1; }
        sleep 0.1
    done
    view_address=$(sed -n '1s|^http://\([^/]*\)/$|\1|p' "$work/view.out")
    [ -n "$view_address" ] || { echo "$(basename "$0"): no address from yxptz view" >&2; exit 1; }
}

# Reads wrk's output on standard input; prints requests per second, the
# median, the 99th percentile and the answers that were not 2xx or 3xx or
# failed, separated by spaces.
wrk_figures() {
    WRK_OUT=$(cat) python3 - <<'PY'
import os, re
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
print(f"{rate:.0f} {p50} {p99} {failed}")
PY
}
