#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Builds libyxptz with gcc's --coverage, runs every test and prints line and
# branch coverage per folder of our own code (gcovr). Branches that only
# exceptions take and branches on lines without code are left out.
#
#   scripts/coverage.sh            build tree: $YXPTZ_COVERAGE_BUILD or build-coverage/
# Also writes <build>/coverage.json (gcovr's summary) and coverage.txt (per file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YXPTZ_COVERAGE_BUILD:-$root/build-coverage}
jobs=$(nproc)

echo "=== coverage: configure and build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DYXPTZ_COVERAGE=ON \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }
find "$build" -name '*.gcda' -delete

echo "=== coverage: test"
export G_SLICE=always-malloc G_DEBUG=gc-friendly
ctest --test-dir "$build" -j "$jobs" --timeout 600 --output-on-failure >"$build/test.log" 2>&1 ||
    { tail -80 "$build/test.log"; exit 1; }
grep -E 'tests passed' "$build/test.log"

echo "=== coverage: lines and branches per folder"
gcovr_args=("$build" --root "$root" -j "$jobs"
    --filter "$root/src/" --filter "$root/platform/" --filter "$root/tools/" --filter "$root/common/"
    --exclude-throw-branches --exclude-unreachable-branches)
timeout 600 gcovr "${gcovr_args[@]}" --json-summary "$build/coverage.json" --txt "$build/coverage.txt" >/dev/null
python3 - "$build/coverage.json" <<'EOF'
import json, os, sys
summary = json.load(open(sys.argv[1]))
folders = {}
for f in summary["files"]:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
    counts = folders.setdefault(folder, [0, 0, 0, 0])
    counts[0] += f["line_covered"]; counts[1] += f["line_total"]
    counts[2] += f["branch_covered"]; counts[3] += f["branch_total"]
def pct(covered, total):
    return f"{100.0 * covered / total:5.1f} %" if total else "    -  "
top = {}
print(f"{'folder':<22} {'lines':>17} {'':>8} {'branches':>17} {'':>8}")
for folder in sorted(folders):
    c = folders[folder]
    t = top.setdefault(folder.split("/")[0], [0, 0, 0, 0])
    for i in range(4):
        t[i] += c[i]
    print(f"{folder:<22} {c[0]:>7} of {c[1]:<7} {pct(c[0], c[1])} {c[2]:>7} of {c[3]:<7} {pct(c[2], c[3])}")
print("-" * 76)
for folder in sorted(top):
    c = top[folder]
    print(f"{folder + '/':<22} {c[0]:>7} of {c[1]:<7} {pct(c[0], c[1])} {c[2]:>7} of {c[3]:<7} {pct(c[2], c[3])}")
EOF
echo "(per file: $build/coverage.txt)"
