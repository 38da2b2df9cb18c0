#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs what is missing, builds libyxptz with the virtual camera, and runs
# the demo: a tour of the whole library on the built-in virtual camera.
#
#   scripts/demo.sh [--view [--port N]] [DEMO OPTION…]
#
# The tour needs a C++ compiler, CMake and GLib only (scripts/setup.sh demo),
# so the command is built without its web view. With --view, the view's
# libsoup is installed too (scripts/setup.sh build), and
# `yxptz view` serves the camera's live picture first (on 127.0.0.1, port
# 8080 or the one given); open its address in a browser and watch the tour,
# then steer the camera yourself. Ctrl-C ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
view=false
port=8080
while [ $# -gt 0 ]; do
    case $1 in
        --view) view=true; shift ;;
        --port) port=${2:?--port needs a number}; shift 2 ;;
        --port=*) port=${1#--port=}; shift ;;
        *) break ;;
    esac
done
if $view; then
    "$root/scripts/setup.sh" build
    build_view=ON
else
    "$root/scripts/setup.sh" demo
    build_view=OFF
fi
dir="$root/build-demo"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYXPTZ_BUILD_TESTS=OFF \
    -DYXPTZ_BUILD_VIEW=$build_view >/dev/null
cmake --build "$dir" -j "$(nproc)" --target yxptz_cli >/dev/null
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

if ! $view; then
    "$yxptz" demo "$@"
    exit
fi

# The view's first line is its address.
"$yxptz" view --port "$port" >"$state/view.out" &
view_pid=$!
for _ in $(seq 100); do
    [ -s "$state/view.out" ] && break
    kill -0 "$view_pid" 2>/dev/null || { echo "demo: yxptz view did not start" >&2; exit 1; }
    sleep 0.1
done
url=$(head -n 1 "$state/view.out")
echo "The camera's view: $url (open it in a browser)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xdg-open >/dev/null; then
    xdg-open "$url" >/dev/null 2>&1 || true
fi
echo "The tour starts in 5 seconds."
sleep 5
"$yxptz" demo "$@"
echo
echo "The view stays up at $url: steer the camera there. Ctrl-C ends it."
wait "$view_pid" || true
view_pid=""
