#!/bin/bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# The view under load: wrk at 1, 16 and 128 connections on `GET /api/state`
# and on the page (`GET /`), then the same on nginx serving the same bytes as
# static files, on a private configuration in a temporary folder (one
# process, like the view; nginx-light). Prints requests per second, the
# latency's median and 99th percentile, the answers that were not 200 or
# failed, and the server's descriptors before the load and after it (once
# they settle, up to 5 s).
#
# Usage: bench/view_load.sh [YXPTZ]
#   YXPTZ      the yxptz to run (default: bench/build.sh view builds one)
#   DURATION   seconds of each load (default 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
duration=${DURATION:-5}
yxptz=${1:-$("$here/build.sh" view)}
for program in wrk nginx python3; do
    command -v "$program" >/dev/null ||
        { echo "view_load: $program is missing (Debian: wrk, nginx-light, python3)" >&2; exit 1; }
done
PATH=$PATH:/usr/sbin

# shellcheck source=bench/view_common.sh
. "$here/view_common.sh"

fds() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 | wc -l; }

# The descriptors of $1 once back at $2 or fewer, or after 5 s.
settled_fds() {
    local count
    for _ in $(seq 50); do
        count=$(fds "$1")
        [ "$count" -le "$2" ] && break
        sleep 0.1
    done
    echo "$count"
}

# Prints the body of http://$1$2.
fetch() {
    python3 -c 'import sys, urllib.request
sys.stdout.buffer.write(urllib.request.urlopen("http://" + sys.argv[1] + sys.argv[2]).read())' "$1" "$2"
}

# One load: server name, pid, address, path, connections.
load() {
    local name=$1 pid=$2 address=$3 path=$4 connections=$5 before after threads out rate p50 p99 failed
    threads=$((connections < 4 ? connections : 4))
    before=$(fds "$pid")
    out=$(wrk -t "$threads" -c "$connections" -d "${duration}s" --latency \
        -H "Host: $address" "http://$address$path")
    after=$(settled_fds "$pid" "$before")
    read -r rate p50 p99 failed < <(wrk_figures <<<"$out")
    printf '%-6s %-11s %4s %10s %9s %9s %7s %6s %6s\n' "$name" "$path" "$connections" "$rate" \
        "$p50" "$p99" "$failed" "$before" "$after"
}

start_view "$yxptz"

# nginx: the view's page and state, as files.
mkdir -p "$work/nginx/html"
chmod 755 "$work" "$work/nginx" "$work/nginx/html"
fetch "$view_address" / >"$work/nginx/html/index.html"
fetch "$view_address" /api/state >"$work/nginx/html/state.json"
chmod 644 "$work/nginx/html/"*
nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
nginx_address=127.0.0.1:$nginx_port
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_requests 1000000;
    default_type text/html;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen $nginx_address;
        root $work/nginx/html;
        location = / { try_files /index.html =404; }
        location = /api/state { default_type application/json; try_files /state.json =404; }
    }
}
CONF
nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
extra_pids=$nginx_pid
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break
    kill -0 "$nginx_pid" 2>/dev/null || { cat "$work/nginx/error.log" >&2; exit 1; }
    sleep 0.1
done

echo "wrk, ${duration} s per load; the view at $view_address, nginx at $nginx_address"
printf '%-6s %-11s %4s %10s %9s %9s %7s %6s %6s\n' server path conn 'req/s' p50 p99 failed \
    fd-bef fd-aft
for server in view nginx; do
    if [ "$server" = view ]; then
        pid=$view_pid address=$view_address
    else
        pid=$nginx_pid address=$nginx_address
    fi
    for path in /api/state /; do
        for connections in 1 16 128; do
            load "$server" "$pid" "$address" "$path" "$connections"
        done
    done
done
