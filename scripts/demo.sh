#!/usr/bin/env bash
# Installs what is missing, builds libyxptz with the virtual camera, and runs
# the demo: a tour of the whole library on the built-in virtual camera.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
dir="$root/build-demo"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYXPTZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target yxptz_cli >/dev/null
# A state file of the demo's own, so that the tour starts from a fresh camera.
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
ZELMAR_SIM_STATE="$state/camera.state" "$dir/tools/yxptz/yxptz" demo "$@"
