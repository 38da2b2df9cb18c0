// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "table.h"

#include <string_view>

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
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (text.substr(i, 3) == "…") {
            out += "...";
            // "…" takes three bytes in UTF-8, so this and the loop's own ++i step over all of
            // them. Near the end of the text substr returns fewer bytes and the comparison simply
            // fails.
            i += 2;
        } else
            out += c;
        // roff takes a line that begins with a dot or an apostrophe for a request. The newline is
        // already in out here, so the zero-width \& lands before the next character: a line ".b"
        // becomes "\&.b".
        if (c == '\n' && i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == '\''))
            out += "\\&";
    }
    // The result may start an output line, as a description does in man_option(), so its first
    // character needs the same guard. Testing out instead of text also covers a leading "…", by
    // now three dots.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

// Builds one .TP entry: a bold tag line, then the description on a line of its own. Short name h
// and name help without an argument give ".B \-h, \-\-help".
std::string man_option(const OptionSpec &spec)
{
    std::string text = ".TP\n.B ";
    if (spec.short_name)
        text += roff(std::string("-") + spec.short_name) + ", ";
    text += roff(std::string("--") + spec.name);
    // The font switches \fI and \fR are added outside roff(), which would turn their backslashes
    // into printed ones.
    if (spec.arg)
        text += std::string("=\\fI") + roff(spec.arg) + "\\fR";
    return text + "\n" + roff(spec.description) + "\n";
}

// Builds one .SS subsection: title, summary, the note on seconds where it applies, then the
// options in the command's set, in the order of option_table().
std::string man_command(const CommandSpec &spec)
{
    // Drops six characters, the length of "yxptz ", so that the heading starts at the command
    // itself. substr throws std::out_of_range if the name is shorter than that.
    std::string title = command_name(spec).substr(6);
    if (*positional_text(spec.positional))
        title += std::string(" ") + positional_text(spec.positional);
    std::string text = ".SS \"" + roff(title) + "\"\n" + roff(spec.summary) + "\n";
    if (spec.positional == Positional::seconds)
        text += ".PP\n" + roff(SECONDS_NOTE) + "\n";
    bool any = false;
    for (const OptionSpec &option : option_table()) {
        if (!has(spec.options, option.id))
            continue;
        // The indented block opens at the first matching option and is closed below only if it was
        // opened, so a command without options leaves no empty .RS/.RE pair.
        if (!any)
            text += ".RS\n";
        any = true;
        text += man_option(option);
    }
    if (any)
        text += ".RE\n";
    return text;
}

// Ready-made roff that does not pass through roff(), so hyphens are escaped by hand. It must end
// inside OPTIONS with a newline, because man_page() appends the .TP entries straight after it.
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
queue, lasts as long as one run, and runs at the same time share them (see
CONTROL QUEUE).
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

// Also finished roff. Its first request must begin a line, which the newline after QUEUE_NOTE in
// man_page() provides.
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
.TP
.B G_MESSAGES_DEBUG
.B yxpackage
(or
.BR all ,
among other log domains) shows how the package.conf was found and read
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
.SH SEE ALSO
.BR yxptz\-virtual\-camera (7),
the virtual camera's settings, variables, failures, clock, lock file and
preset numbering.
)";

} // namespace

// An option is listed under OPTIONS if COMMON_OPTIONS has it, and under each command whose own set
// has it.
std::string man_page()
{
    // The empty third argument of .TH is the date, so the same version and tables give the same
    // page on any day.
    std::string text = std::string(".TH YXPTZ 1 \"\" \"yxptz ") + YXPTZ_VERSION +
                       "\" \"User Commands\"\n" + MAN_HEAD;
    for (const OptionSpec &spec : option_table()) {
        if (has(COMMON_OPTIONS, spec.id))
            text += man_option(spec);
    }
    text += ".TP\n.B \\-\\-version\nShow the version of yxptz\n";
    text += ".SH COMMANDS\n" +
            roff("Every command also takes the options above; 'yxptz COMMAND --help' shows its "
                 "own.") +
            "\n";
    for (const CommandSpec &spec : command_table())
        text += man_command(spec);
    // The DESCRIPTION in MAN_HEAD sends the reader to this heading by name, so the two must change
    // together.
    text += ".SH CONTROL QUEUE\n" + roff(QUEUE_NOTE) + "\n";
    return text + MAN_TAIL;
}

} // namespace yxptz
