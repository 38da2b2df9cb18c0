#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Every figure of bench/README.md about the command and its view, in one
# run: the one-shot commands' start, the view under load beside nginx, how
# soon a move reaches a page's stream, and an idle view's calls and the
# state under another's lock. Builds what they need (bench/build.sh). The settings of each script (CPU, ROUNDS, RUNS,
# DURATION) are passed on.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
echo "== one-shot commands (bench/command_start.sh)"
"$here/command_start.sh"
echo
echo "== the view under load (bench/view_load.sh)"
"$here/view_load.sh"
echo
echo "== a move of another process on a page's stream (bench/event_latency.py)"
python3 "$here/event_latency.py"
echo
echo "== an idle view, and GET /api/state under another's lock (bench/view_idle_locked.sh)"
"$here/view_idle_locked.sh"
