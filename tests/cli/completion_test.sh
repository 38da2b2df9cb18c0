#!/usr/bin/env bash

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# What the bash completion of yxptz offers as words are typed: run by bash on
# the build machine, with the built command (under EMULATOR, when given)
# answering the completion's questions.
#   completion_test.sh <completion script> <yxptz> [EMULATOR]
set -u
# shellcheck source=/dev/null # the script under test, checked on its own
source "$1"

# 'yxptz' on the PATH is the built command; the stand-ins for it below ask
# it for the words and answer for the camera themselves.
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
read -ra emulator <<<"${3-}"
printf '#!/bin/sh\nexec %s %q "$@"\n' "${emulator[*]}" "$2" >"$stubs/yxptz"
chmod +x "$stubs/yxptz"
PATH=$stubs:$PATH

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

# The question itself: the words on standard output, nothing else.
answer=$(yxptz --completion-helper preset g 2>&1)
status=$?
if [[ $answer != goto || $status != 0 ]]; then
    echo "yxptz --completion-helper preset g: '$answer', exit status $status"
    failures=$((failures + 1))
fi

# Preset names, asked of the camera: a stand-in for yxptz that answers
# 'preset list --names' (on channel 2 with other names), one that is slow,
# and one that fails.
cat >"$stubs/camera" <<'EOF'
#!/bin/sh
[ "$1" = --completion-helper ] && exec yxptz "$@"
if [ "$1" = --channel ]; then
    [ "$2" = 2 ] && [ "$3 $4 $5" = "preset list --names" ] && echo "second channel"
    exit 0
fi
[ "$*" = "preset list --names" ] || exit 2
printf '%s\n' 'front door' gate "it's" garage 'a\b' 12345 --help -x
EOF
# shellcheck disable=SC2016 # expanded by the stand-ins, not here
helper='[ "$1" = --completion-helper ] && exec yxptz "$@"'
printf '#!/bin/sh\n%s\nexec sleep 10\n' "$helper" >"$stubs/slow"
printf '#!/bin/sh\n%s\necho "yxptz: start-up: no camera" >&2\nexit 1\n' "$helper" >"$stubs/broken"
chmod +x "$stubs/camera" "$stubs/slow" "$stubs/broken"
camera=$stubs/camera
expect "$camera preset goto " "front\\ door gate it\\'s garage a\\\\b --name 12345 -- --help -- -x"
# Names that would read as a number or an option are inserted so that they
# mean the name.
expect "$camera preset goto 1" "--name 12345"
expect "$camera preset goto --name 1" "12345"
expect "$camera preset remove --" "--channel --json --help --name"
expect "$camera preset remove -- -" "--help -x"
expect "$camera preset remove -- 1" ""
expect "$camera preset set --name -- " "front\\ door gate it\\'s garage a\\\\b 12345 --help -x"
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
