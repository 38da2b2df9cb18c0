#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# What the bash completion of yxptz offers as words are typed: run by bash on
# the build machine, whatever the target architecture.
#   completion_test.sh <completion script>
set -u
source "$1"

failures=0
expect() {
    local typed=$1 expected=$2
    read -ra COMP_WORDS <<<"$typed"
    [[ $typed == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _yxptz
    local got="${COMPREPLY[*]}"
    if [[ $got != "$expected" ]]; then
        echo "'$typed': offered '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

expect "yxptz " "info status move stop home preset queue wait demo view sim help"
expect "yxptz --" "--channel --json --help --version"
expect "yxptz mo" "move"
expect "yxptz move " "abs rel cont"
expect "yxptz --channel 2 move c" "cont"
expect "yxptz -c 2 status --" "--channel --json --help --unitless --native-zoom"
expect "yxptz move abs --pan " ""
expect "yxptz move abs --pan 3 --s" "--speed"
expect "yxptz move abs --pan=3 --w" "--wait"
expect "yxptz --channel " ""
expect "yxptz help mo" "move"
expect "yxptz help preset " "list add set remove goto"
expect "yxptz preset goto --n" "--name"
expect "yxptz queue request p" "poll"
expect "yxptz queue request poll d" "drop"
expect "yxptz stop --" "--channel --json --help --pan-tilt --zoom"
expect "yxptz view --" "--channel --json --help --bind --port --request-timeout --idle-timeout --max-connections"
expect "yxptz view --port " ""
expect "yxptz sim " "advance time"

# Preset names, asked of the camera: a stand-in for yxptz that answers
# 'preset list --names' (on channel 2 with other names), one that is slow,
# and one that fails.
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
cat >"$stubs/camera" <<'EOF'
#!/bin/sh
if [ "$1" = --channel ]; then
    [ "$2" = 2 ] && [ "$3 $4 $5" = "preset list --names" ] && echo "second channel"
    exit 0
fi
[ "$*" = "preset list --names" ] || exit 2
printf '%s\n' 'front door' gate "it's" garage 'a\b'
EOF
printf '#!/bin/sh\nexec sleep 10\n' >"$stubs/slow"
printf '#!/bin/sh\necho "yxptz: start-up: no camera" >&2\nexit 1\n' >"$stubs/broken"
chmod +x "$stubs/camera" "$stubs/slow" "$stubs/broken"
camera=$stubs/camera
expect "$camera preset goto " "front\\ door gate it\\'s garage a\\\\b"
expect "$camera preset goto ga" "gate garage"
expect "$camera preset remove 'fr" "front\\ door"
expect "$camera preset set --name it" "it\\'s"
expect "$camera --channel 2 preset set " "second\\ channel"
expect "$camera preset goto -c 2 s" "second\\ channel"
expect "$camera preset goto --channel=2 " "second\\ channel"
expect "$camera preset goto --channel = 2 " "second\\ channel" # as bash splits it
expect "yxptz move abs --pan = 3 --w" "--wait"
expect "$camera preset goto gate " ""
expect "$camera preset add " ""
expect "$camera preset list " ""
expect "$camera help preset goto " ""
expect "$stubs/broken preset goto " ""
started=$SECONDS
expect "$stubs/slow preset goto " ""
if ((SECONDS - started > 3)); then
    echo "a camera that does not answer held the completion for $((SECONDS - started)) s"
    failures=$((failures + 1))
fi
exit $((failures > 0))
