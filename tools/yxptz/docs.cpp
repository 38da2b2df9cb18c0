// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "table.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace yxptz
{
namespace
{

// Text as roff reads it literally: backslashes and hyphens escaped, no line
// taken for a request, "…" spelt out.
std::string roff(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A bare backslash would start a roff escape, and a bare hyphen may come out as a
        // typographic one; \e and \- print the plain characters.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (text.substr(i, 3) == "…") {
            out += "...";
            // These two and the loop's own step pass the three UTF-8 bytes of the ellipsis.
            i += 2;
        } else
            out += c;
        // roff takes a line that starts with a full stop or an apostrophe for a request. The check
        // looks one character ahead from the line break, so the zero-width \& lands between the
        // two.
        if (c == '\n' && i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == '\''))
            out += "\\&";
    }
    // The first character has no line break before it, so it is checked here, on the converted
    // text: a leading ellipsis has become "..." and gets the \& too.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

// roff() is applied to each piece before the font changes are added, since it would escape the
// backslashes of \fI and \fR as well. Short name c, name channel and argument N give the tag line
// ".B \-c, \-\-channel=\fIN\fR".
std::string man_option(const OptionSpec &spec)
{
    std::string text = ".TP\n.B ";
    if (spec.short_name)
        text += roff(std::string("-") + spec.short_name) + ", ";
    text += roff(std::string("--") + spec.name);
    if (spec.arg)
        text += std::string("=\\fI") + roff(spec.arg) + "\\fR";
    return text + "\n" + roff(spec.description) + "\n";
}

std::string man_command(const CommandSpec &spec)
{
    // Drops the six characters of "yxptz ", so "yxptz move abs" becomes "move abs";
    // bash_completion() cuts the same six. The quotes added below make the title one argument of
    // .SS despite its spaces.
    std::string title = command_name(spec).substr(6);
    if (*positional_text(spec.positional))
        title += std::string(" ") + positional_text(spec.positional);
    std::string text = ".SS \"" + roff(title) + "\"\n" + roff(spec.summary) + "\n";
    if (spec.positional == Positional::seconds)
        text += ".PP\n" + roff(SECONDS_NOTE) + "\n";
    // The indented block is opened at the first option that belongs to the command and closed only
    // if it was opened, so a command without options gets no empty .RS and .RE pair.
    bool any = false;
    for (const OptionSpec &option : option_table()) {
        if (!has(spec.options, option.id))
            continue;
        if (!any)
            text += ".RS\n";
        any = true;
        text += man_option(option);
    }
    if (any)
        text += ".RE\n";
    return text;
}

// Ready-made roff that must not go through roff(), which would make its requests literal text.
// man_page() puts the common options straight after it, so it has to end in the OPTIONS section
// and with a line break, or the first .TP would not start a line.
constexpr const char *MAN_HEAD = R"(.SH NAME
yxptz \- steer the pan, tilt and zoom of a camera
.SH SYNOPSIS
.B yxptz
.RI [ OPTION ...]
.I COMMAND
.RI [ ARGUMENT ...]
.br
.B yxptz
.I COMMAND
.B \-\-help
.br
.B yxptz \-\-version
.SH DESCRIPTION
.B yxptz
drives pan, tilt and zoom from the command line through libyxptz. Each run
of a command that steers or asks the camera starts the library, runs the
command as the user group named by the APPNAME of its package.conf, and
shuts the library down again; a user group, and its place in a control
queue, lasts as long as one run.
.B view
starts the library itself, as its own user group; built with the virtual
camera,
.B sim
talks to that camera alone.
.PP
With
.BR \-\-json ,
a command prints one JSON object (the demo one per step); 16.16 values are
decimal numbers of up to five decimals, which read back exactly. A failure
prints an object with an
.B error
member.
.SH OPTIONS
These stand before the command or after it.
)";

// Written by hand, unlike the options and commands, which come from the tables: a change to the
// number ranges, exit statuses or file paths has to be repeated here. Its hyphens are escaped in
// place.
constexpr const char *MAN_TAIL = R"(.SH NUMBERS
Numbers are read as exact decimals (no exponents, no locale) and rounded to
the nearest 1/65536, an exact half away from zero. Degrees run from \-360 to
360, unit\-less pan and tilt from \-1 to 1, zoom from 0 to 1 (\-1 to 1 for a
relative move), speeds from 0 to 1 (\-1 to 1 for a continuous move); anything
else is refused before the library starts.
.SH EXIT STATUS
.TP
.B 0
success
.TP
.B 1
the library or the camera reported an error, or a wait timed out
.TP
.B 2
a usage error, which changes nothing
.TP
.B 130
interrupted by Ctrl\-C, SIGTERM, a hang\-up or a closed output pipe (the
library is still shut down and a timed continuous move still stopped)
.SH ENVIRONMENT
.TP
.B YX_PACKAGE_CONF
the package.conf to read the application's name from. When it is unset,
yxptz reads
.I share/yxptz/package.conf
of the prefix it is installed in (in a build tree, the package.conf beside
the binary); the view reads
.I yxptz\-view.conf
beside it.
.PP
The virtual camera (the stand\-in libzelmar.so.1 of libyxptz) reads:
.TP
.B ZELMAR_SIM_CONFIG
a GLib key file describing the camera: its channels, their capabilities,
limits, speeds, home, field of view and preset count
.TP
.B ZELMAR_SIM_STATE
the state file that every process on the camera shares; by default
.I zelmar\-sim/
under
.B XDG_STATE_HOME
or
.IR $HOME/.local/state
.TP
.B ZELMAR_SIM_TIME_SCALE
run motion and queue timeouts this many times faster than real time
.TP
.B ZELMAR_SIM_CLOCK
.B real
(the default) or
.BR manual :
a manual clock stands still until a test moves it on, and the command's
waits and the demo refuse to start on it
.TP
.B ZELMAR_SIM_LOCK_TIMEOUT
the longest, in seconds, a call waits for the state file's lock before it
fails
.TP
.B ZELMAR_SIM_TRACE
.B stderr
or a file: one readable line per service call
.TP
.B ZELMAR_SIM_FAIL
operations that fail on request:
.I op
(without a message) or
.IR op = message ,
separated by commas,
.B *
for every operation
.SH FILES
.TP
.I PREFIX/share/yxptz/package.conf
the package.conf of yxptz, naming its user group
.TP
.I PREFIX/share/yxptz/yxptz\-view.conf
the package.conf of the view, a user group of its own
.TP
.I PREFIX/share/bash\-completion/completions/yxptz
the bash completion, which completes preset names too
.SH EXAMPLES
.EX
yxptz info
yxptz move abs \-\-pan 45 \-\-tilt \-10 \-\-zoom 0.5 \-\-speed 0.5 \-\-wait
yxptz move cont \-\-pan 0.5 \-\-for 1
yxptz preset add gate; yxptz preset goto gate \-\-wait
yxptz \-\-json preset list
yxptz queue request poll drop
.EE
)";

// The words of a list, separated by spaces.
std::string words(const std::vector<std::string> &list)
{
    std::string text;
    for (const std::string &word : list)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// "abs, rel" as "abs rel"
std::string spaced(std::string list)
{
    // Each round turns two characters into one, so the matches run out: "abs, rel, cont" becomes
    // "abs rel, cont", then "abs rel cont".
    for (std::size_t at = list.find(", "); at != std::string::npos; at = list.find(", "))
        list.replace(at, 2, " ");
    return list;
}

// Gives long names only, in table order; the completion does not offer the short ones.
std::vector<std::string> option_words(Opt options)
{
    std::vector<std::string> list;
    for (const OptionSpec &spec : option_table()) {
        if (has(options, spec.id))
            list.push_back(std::string("--") + spec.name);
    }
    return list;
}

} // namespace

std::string man_page()
{
    std::string text = std::string(".TH YXPTZ 1 \"\" \"yxptz ") + YXPTZ_VERSION +
                       "\" \"User Commands\"\n" + MAN_HEAD;
    for (const OptionSpec &spec : option_table()) {
        if (has(COMMON_OPTIONS, spec.id))
            text += man_option(spec);
    }
    // Written out here and again in the completion script rather than taken from the option table.
    text += ".TP\n.B \\-\\-version\nShow the version of yxptz\n";
    text += ".SH COMMANDS\n" +
            roff("Every command also takes the options above; 'yxptz COMMAND --help' shows its "
                 "own.") +
            "\n";
    for (const CommandSpec &spec : command_table())
        text += man_command(spec);
    text += ".SH CONTROL QUEUE\n" + roff(QUEUE_NOTE) + "\n";
    return text + MAN_TAIL;
}

// Collects word lists and case branches from the tables and splices them into a fixed script. The
// words land inside double quotes there without any escaping, so the tables must not hold a quote,
// dollar sign, backquote or backslash in them.
std::string bash_completion()
{
    std::vector<std::string> first_words;
    std::vector<std::string> grouped;
    std::vector<std::string> valued;
    for (const OptionSpec &spec : option_table()) {
        // The script skips the word after each option collected here, so that "yxptz -c 2 move"
        // does not take 2 for the command. Options without a value must stay out, or the word
        // after them would be lost.
        if (!spec.arg)
            continue;
        for (std::string word : {spec.short_name ? std::string("-") + spec.short_name : "",
                                 std::string("--") + spec.name}) {
            if (!word.empty() && std::find(valued.begin(), valued.end(), word) == valued.end())
                valued.push_back(word);
        }
    }
    std::string group_cases;
    std::string command_cases;
    for (const CommandSpec &spec : command_table()) {
        // Compares with the last word only, so rows that share a word have to stand together in
        // the command table; split up, the word would be listed twice and a group would get a
        // second case branch.
        const bool new_word = first_words.empty() || first_words.back() != spec.word;
        if (new_word)
            first_words.push_back(spec.word);
        if (spec.action_word && new_word) {
            grouped.push_back(spec.word);
            group_cases += std::string("            ") + spec.word + ") words=\"" +
                           spaced(action_list(spec.word)) + "\" ;;\n";
        }
        // The label has to equal the script's key: word and action for a group, as in "move abs",
        // and the word alone otherwise.
        std::string line = "    \"" + command_name(spec).substr(6) + "\") options=\"" +
                           words(option_words(spec.options | COMMON_OPTIONS)) + "\"";
        // The branch runs at every position after the command, so a second and a third request
        // complete like the first.
        if (spec.positional == Positional::requests)
            line += " words=\"" + spaced(action_list(spec.word)) + "\"";
        // Makes the script ask the camera for preset names, though only for the first argument and
        // not after "help".
        if (spec.positional == Positional::preset)
            line += " presets=1";
        command_cases += line + " ;;\n";
    }
    // Added by hand, not from a table row. The script notes it without setting the command word,
    // so "yxptz help mo" still completes "move".
    first_words.push_back("help");

    // "yxptz --channel=2 preset goto ga" arrives as yxptz, --channel, =, 2, preset, goto, ga. The
    // loop finds --channel among the valued options, steps over the "=", stores 2 as the channel,
    // then takes preset as the word and goto as the action. The key "preset goto" picks the case
    // branch; if that sets presets, names starting with ga are asked for on channel 2. Right after
    // a valued option nothing is offered.
    return std::string("# bash completion for yxptz ") + YXPTZ_VERSION +
           ", made from its command table\n"
           "\n"
           "# The names of the presets that begin with what is typed ($3), asked of\n"
           "# the camera as 'yxptz preset list' does, quoted for the shell; nothing\n"
           "# when the camera does not answer within a second.\n"
           "_yxptz_presets()\n"
           "{\n"
           "    local command=${1/#\\~/$HOME} typed=$3 name quoted\n"
           "    typed=${typed#[\\\"\\']}\n"
           "    typed=${typed//\\\\/}\n"
           "    local -a args=(preset list --names)\n"
           "    [[ -n $2 ]] && args=(--channel \"$2\" \"${args[@]}\")\n"
           "    while IFS= read -r name; do\n"
           "        [[ $name == \"$typed\"* ]] || continue\n"
           "        printf -v quoted %q \"$name\"\n"
           "        COMPREPLY+=(\"$quoted\")\n"
           "    done < <(timeout -k 0.5 1 \"$command\" \"${args[@]}\" 2>/dev/null)\n"
           "}\n"
           "\n"
           "_yxptz()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local valued=\" " +
           words(valued) +
           " \"\n"
           "    local word= action= channel= helping= given=0 w i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        w=${COMP_WORDS[i]}\n"
           "        if [[ $valued == *\" $w \"* ]]; then\n"
           "            # bash splits --channel=2 into three words.\n"
           "            i=$((i + 1))\n"
           "            [[ ${COMP_WORDS[i]} == = ]] && i=$((i + 1))\n"
           "            [[ $w == -c || $w == --channel ]] && channel=${COMP_WORDS[i]}\n"
           "        elif [[ $w == --channel=* ]]; then\n"
           "            channel=${w#--channel=}\n"
           "        elif [[ $w == help && -z $word ]]; then\n"
           "            helping=1\n"
           "        elif [[ $w == -* ]]; then\n"
           "            :\n"
           "        elif [[ -z $word ]]; then\n"
           "            word=$w\n"
           "        elif [[ -z $action ]]; then\n"
           "            action=$w\n"
           "        else\n"
           "            given=$((given + 1))\n"
           "        fi\n"
           "    done\n"
           "    COMPREPLY=()\n"
           "    [[ $valued == *\" $prev \"* ]] && return\n"
           "    local key=$word words= presets= options=\"--channel --json --help\"\n"
           "    if [[ -z $word ]]; then\n"
           "        words=\"" +
           words(first_words) +
           "\"\n"
           "        options+=\" --version\"\n"
           "    elif [[ \" " +
           words(grouped) +
           " \" == *\" $word \"* ]]; then\n"
           "        if [[ -z $action ]]; then\n"
           "            case $word in\n" +
           group_cases +
           "            esac\n"
           "        else\n"
           "            key=\"$word $action\"\n"
           "        fi\n"
           "    fi\n"
           "    case $key in\n" +
           command_cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    elif [[ -n $presets && -z $helping && $given == 0 ]]; then\n"
           "        _yxptz_presets \"${COMP_WORDS[0]}\" \"$channel\" \"$cur\"\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -F _yxptz yxptz\n";
}

} // namespace yxptz
