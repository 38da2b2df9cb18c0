#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# How long the one-shot commands take with the view built and without it:
# `yxptz --version` and `yxptz status` (on a virtual camera in a temporary
# folder) of build-bench/view against build-bench/noview (bench/build.sh
# builds both), timed by hyperfine without a shell. The two builds are
# interleaved: ROUNDS rounds (default 10) of RUNS runs (default 30) of each,
# the order swapped every round, so that a machine that gets busier or
# quieter meanwhile weighs on both alike. Prints the median of all runs of
# each, their ratio, and the shared libraries each binary loads.
#
# Usage: bench/command_start.sh     CPU=N pins hyperfine and its runs to core N.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
rounds=${ROUNDS:-10}
runs=${RUNS:-30}
with=$("$here/build.sh" view)
without=$("$here/build.sh" noview)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZELMAR_SIM_STATE="$work/camera.state"
unset YX_PACKAGE_CONF ZELMAR_SIM_CONFIG ZELMAR_SIM_FAIL
pin=""
[ -n "${CPU:-}" ] && pin="taskset -c $CPU"
"$with" status >/dev/null

round=1
while [ "$round" -le "$rounds" ]; do
    for words in "--version" "status"; do
        name=$(echo "$words" | tr -d -)
        if [ $((round % 2)) -eq 1 ]; then
            set -- -n view "$with $words" -n noview "$without $words"
        else
            set -- -n noview "$without $words" -n view "$with $words"
        fi
        # shellcheck disable=SC2086 # $pin is a command prefix or nothing
        $pin hyperfine -N --style none --warmup 3 --runs "$runs" \
            --export-json "$work/$name-$round.json" "$@" >"$work/hyperfine.log" 2>&1 || {
            cat "$work/hyperfine.log" >&2
            exit 1
        }
    done
    round=$((round + 1))
done

python3 - "$work" "$(ldd "$with" | wc -l)" "$(ldd "$without" | wc -l)" <<'PY'
import glob, json, statistics, sys
work, libs_with, libs_without = sys.argv[1], sys.argv[2], sys.argv[3]
print(f"{'command':<16} {'with view':>10} {'without':>10} {'ratio':>6} {'runs':>6}")
for name, words in (("version", "--version"), ("status", "status")):
    times = {"view": [], "noview": []}
    for path in glob.glob(f"{work}/{name}-*.json"):
        for result in json.load(open(path))["results"]:
            times[result["command"]] += result["times"]
    view = statistics.median(times["view"]) * 1000
    noview = statistics.median(times["noview"]) * 1000
    print(f"yxptz {words:<10} {view:>8.2f}ms {noview:>8.2f}ms {view / noview:>6.2f} "
          f"{len(times['view']):>6}")
print(f"shared libraries (ldd): {libs_with} with the view, {libs_without} without")
PY
