#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs what is missing, builds libyxptz with the virtual camera and the
# yxptz command with its web view, and runs the demo: a tour of the whole
# library on the built-in virtual camera, while `yxptz view` shows the
# camera's live picture in a browser.
#
#   scripts/demo.sh [--view] [--port N] [DEMO OPTION…]
#
# The view listens on 127.0.0.1, port 8080 or the one given (a free one when
# that is taken); its address and the line that lets a second terminal steer
# the same camera are printed before the tour. The tour starts 3 seconds
# later. Without --view the view ends with the tour; with --view it stays up
# until Ctrl-C. Should the view not build or not start, the tour runs without
# it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep_view=false
port=8080
while [ $# -gt 0 ]; do
    case $1 in
        --view) keep_view=true; shift ;;
        --port) port=${2:?--port needs a number}; shift 2 ;;
        --port=*) port=${1#--port=}; shift ;;
        *) break ;;
    esac
done
"$root/scripts/setup.sh" demo
dir="$root/build-demo"
log="$dir/demo.log"
mkdir -p "$dir"
configure() {
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYXPTZ_BUILD_TESTS=OFF \
        -DYXPTZ_BUILD_VIEW="$1" >"$log" 2>&1
}
with_view=true
if ! configure ON; then
    echo "demo: the view cannot be built here, the tour runs without it:" >&2
    grep -A4 "needs what this machine lacks" "$log" >&2 || tail -n 5 "$log" >&2
    with_view=false
    configure OFF || { cat "$log" >&2; exit 1; }
fi
cmake --build "$dir" -j "$(nproc)" --target yxptz_cli >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    exit 1
}
yxptz="$dir/tools/yxptz/yxptz"
# A state file of the demo's own, so that the tour starts from a fresh camera.
state=$(mktemp -d)
export ZELMAR_SIM_STATE="$state/camera.state"
view_pid=""
cleanup() {
    [ -n "$view_pid" ] && kill -TERM "$view_pid" 2>/dev/null && wait "$view_pid" 2>/dev/null
    rm -rf "$state"
}
trap cleanup EXIT
# Ctrl-C, a closed terminal or SIGTERM end the demo through its clean-up.
trap 'exit 130' INT
trap 'exit 129' HUP
trap 'exit 143' TERM

# Starts the view on port $1 and sets url; false when it did not start.
start_view() {
    "$yxptz" view --port "$1" >"$state/view.out" 2>"$state/view.err" &
    view_pid=$!
    for _ in $(seq 100); do
        if [ -s "$state/view.out" ]; then
            url=$(head -n 1 "$state/view.out")
            return 0
        fi
        kill -0 "$view_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$view_pid" 2>/dev/null && wait "$view_pid" 2>/dev/null
    view_pid=""
    return 1
}

url=""
if $with_view; then
    if ! start_view "$port" && [ "$port" != 0 ]; then
        echo "demo: the view cannot listen on port $port; it takes a free one" >&2
        start_view 0 || true
    fi
    if [ -z "$url" ]; then
        echo "demo: yxptz view did not start, the tour runs without it:" >&2
        cat "$state/view.err" >&2
    fi
fi
if [ -n "$url" ]; then
    echo "The camera's view: $url (open it in a browser)"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xdg-open >/dev/null; then
        xdg-open "$url" >/dev/null 2>&1 || true
    fi
fi
if $keep_view && [ -n "$url" ]; then
    until="until Ctrl-C"
else
    until="until the tour ends"
fi
echo "Steer the same camera from a second terminal ($until):"
echo "  export ZELMAR_SIM_STATE=$(printf '%q' "$ZELMAR_SIM_STATE")"
echo "  $(printf '%q' "$yxptz") move abs --pan 30"
if [ -n "$url" ]; then
    echo "The tour starts in 3 seconds."
    sleep 3
fi
"$yxptz" demo "$@"
if $keep_view && [ -n "$url" ]; then
    echo
    echo "The view stays up at $url: steer the camera there. Ctrl-C ends it."
    wait "$view_pid" || true
    view_pid=""
fi
