#!/usr/bin/env bash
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

expect "yxptz " "info status move stop home preset queue wait demo view help"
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
exit $((failures > 0))
