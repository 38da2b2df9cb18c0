# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# bash completion for yxptz. The command names the words that fit the line
# typed so far (yxptz --completion-helper WORD…, from its command table);
# preset names are asked of the camera as 'yxptz preset list --names'.

# The names of the presets that begin with what is typed, quoted for the
# shell; nothing when the camera does not answer within a second. A name
# that reads as a number gets --name before it, one that reads as an option
# gets -- (unless the line has them already), so that each means the name.
#   _yxptz_presets COMMAND CHANNEL BY_NAME DASHES TYPED
_yxptz_presets()
{
    local command=$1 channel=$2 by_name=$3 dashes=$4 typed=$5 name quoted before
    typed=${typed#[\"\']}
    typed=${typed//\\/}
    local -a args=(preset list --names)
    [[ $channel != - ]] && args=(--channel "$channel" "${args[@]}")
    while IFS= read -r name; do
        [[ $name == "$typed"* ]] || continue
        printf -v quoted %q "$name"
        before=
        if [[ $name =~ ^[0-9]+$ && $by_name == - ]]; then
            # After -- an option would be a name too: --name cannot follow.
            [[ $dashes == - ]] || continue
            before='--name '
        elif [[ $name == -* && $dashes == - ]]; then
            before='-- '
        fi
        COMPREPLY+=("$before$quoted")
    done < <(timeout -k 0.5 1 "$command" "${args[@]}" 2>/dev/null)
}

_yxptz()
{
    local command=${COMP_WORDS[0]/#\~/$HOME} cur=${COMP_WORDS[COMP_CWORD]}
    local -a answer
    COMPREPLY=()
    mapfile -t answer < <("$command" --completion-helper "${COMP_WORDS[@]:1:COMP_CWORD}" \
        2>/dev/null)
    if [[ ${answer[0]-} == presets\ * ]]; then
        local kind channel by_name dashes
        read -r kind channel by_name dashes <<<"${answer[0]}"
        [[ $kind == presets ]] &&
            _yxptz_presets "$command" "$channel" "$by_name" "$dashes" "$cur"
        return
    fi
    COMPREPLY=("${answer[@]}")
}
complete -F _yxptz yxptz
