// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Writes the virtual camera's manual, yxptz-virtual-camera(7), or one of the
// README's tables, from the camera's own tables, to standard output.
#include <cstdio>
#include <string>
#include <string_view>

#include "format.h"
#include "settings.h"
#include "trace.h"

namespace
{

using namespace zelmar_sim;

// Markdown's `code` as bold, and what roff would take for a request or an
// escape made plain.
std::string roff(std::string_view text)
{
    std::string out;
    bool code = false;
    for (const char c : text) {
        if (c == '`') {
            // Backticks are taken in pairs, the first switching to bold and the next back to
            // roman, so a-b between backticks becomes \fBa\-b\fR. A text with an odd number of
            // them would leave bold on for whatever follows it on the page.
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (c == '\\') {
            // A bare backslash would start a roff escape together with the characters after it; \e
            // prints one.
            out += "\\e";
        } else if (c == '-') {
            // roff may set a bare hyphen as a typographic one; \- keeps option names and negative
            // numbers as they are typed.
            out += "\\-";
        } else {
            out += c;
        }
    }
    // A line that starts with a full stop or an apostrophe is a request to roff and would not be
    // printed; the zero-width \& in front keeps it text. The test is on the output, so a text that
    // opens with a backtick starts with \fB by now and needs no guard.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// Works for the rows of any Target, since it reads just the key and the three texts of a row; n is
// the number of rows.
template <typename Target>
std::string markdown_settings(const Setting<Target> *rows, gsize n)
{
    std::string out = "| Key | Default | Range | Meaning |\n|---|---|---|---|\n";
    // The texts go in as they stand, because their backticks are Markdown already. The cells must
    // keep the order of the header above, and a vertical bar inside a text would open another
    // cell.
    for (gsize i = 0; i < n; i++)
        out += format("| `%s` | %s | %s | %s |\n", rows[i].key, rows[i].default_text,
                      rows[i].range_text, rows[i].meaning);
    return out;
}

std::string markdown_variables()
{
    // The manual prints the same third text after "Unset or empty:", so its wording has to fit
    // both places.
    std::string out = "| Variable | Meaning | When unset or empty |\n|---|---|---|\n";
    for (gsize i = 0; i < N_VARIABLES; i++)
        out += format("| `%s` | %s | %s |\n", VARIABLES[i].name, VARIABLES[i].meaning,
                      VARIABLES[i].unset);
    return out;
}

std::string markdown_errors()
{
    std::string out = "| Code | Meaning |\n|---|---|\n";
    for (gsize i = 0; i < N_ERROR_MEANINGS; i++)
        out += format("| %d | %s |\n", ERROR_MEANINGS[i].code, ERROR_MEANINGS[i].meaning);
    return out;
}

template <typename Target>
std::string man_settings(const Setting<Target> *rows, gsize n)
{
    std::string out;
    for (gsize i = 0; i < n; i++) {
        // .TP takes the next line as the tag of an indented paragraph, so the key needs a line of
        // its own ahead of its description.
        out += format(".TP\n.B %s\n", rows[i].key);
        // The full stop is added here, so a meaning in the table is written without one. A default
        // of -180 comes out as "Default: \-180".
        out += roff(rows[i].meaning) + ".\nDefault: " + roff(rows[i].default_text) +
               "; range: " + roff(rows[i].range_text) + ".\n";
    }
    return out;
}

// This and the three texts below are roff source and do not pass through roff(), so their hyphens
// and backslashes are escaped by hand. Each opens with a request and ends with a newline, so that
// the piece appended next begins on a fresh line.
constexpr const char *DESCRIPTION = R"(.SH NAME
yxptz-virtual-camera \- the virtual PTZ camera behind libyxptz
.SH DESCRIPTION
The virtual camera is a
.B libzelmar.so.1
that implements every operation of the camera's PTZ service on a simulated
camera, so that an application built against libyxptz, and the
.BR yxptz (1)
command, run unchanged on a workstation.
It needs no setting at all: without any environment variable it is one
channel with every kind of move, and it keeps its state in
\fI~/.local/state/zelmar\-sim/camera.state\fR.
Its state (presets, user groups, positions and motions, control queues, the
clock) lives in a state file and the lock file beside it, so that separate
processes see and steer the same camera.
.PP
The settings below are read when
.B zelmar_init
runs (or at the first call without it), and read again after
.BR zelmar_cleanup .
A bad setting makes every call fail with a message that names it, printed on
standard error as \fBzelmar (virtual camera):\fR \fImessage\fR.
)";

// man_page() puts the two tables of keys right after this text as subsections, so it has to stay
// the last thing under its .SH heading.
constexpr const char *CONFIGURATION = R"(.SH CONFIGURATION
The configuration (\fBZELMAR_SIM_CONFIG\fR) is a GLib key file:
\fB[group]\fR lines, \fIkey\fR\fB=\fR\fIvalue\fR lines and \fB#\fR comments.
Every key is optional; an absent key keeps its default.
Unknown groups and keys, localised keys (\fIkey\fR\fB[\fR\fIlocale\fR\fB]\fR)
and a key or group given twice are errors, so that no key is silently
ignored; numbers are read in plain decimal (hexadecimal only for
\fBcapabilities\fR).
An error names the file, the line and the key.
Only a regular file of at most 1 MiB is read.
)";

// The closing words introduce the list that man_page() appends from OPERATIONS, so the section on
// failures must stay last here. Codes 11 and 12 are typed by hand and match ERROR_INJECTED and
// ERROR_BUSY; a code inserted earlier in that enum would shift them.
constexpr const char *BEHAVIOUR = R"(.SH PRESETS
Presets are kept per channel and numbered from 1.
A new preset takes the lowest free number: after presets 1, 2 and 3, removing
2 and adding one gives it number 2.
A name is 1 to 63 bytes of UTF\-8 without control characters, unique on its
channel.
Each preset change is written to a temporary file beside the state file,
synced, and renamed over the state file before the call returns.
.SH THE CONTROL QUEUE
One queue per channel: the first group in it holds control, and moves and
preset changes by any other group fail while it does.
A group that has not asked or polled for its poll timeout leaves the queue;
a holder that has held control for its control timeout, counted from when
another group started waiting, leaves it too.
.SH THE LOCK FILE
Every call reads the state under an advisory lock (\fBflock\fR) on
\fIstate file\fB.lock\fR beside the state file: shared to read, exclusive to
change.
The lock file also carries the live state (user groups, motion, queues, the
clock) in a binary block.
A call waits for the lock for \fBlock_timeout\fR seconds at most, then fails
with code 12 naming the process that holds it.
The lock file is used only when it is a regular file owned by the effective
user; a symbolic link, a FIFO, a folder or another user's file there, readable
or not, makes every call fail with a message that names it.
.PP
In a folder the camera cannot write to, queries answer from the files there.
Where the folder lacks write permission but holds a lock file that this user
can write, the changes that go into the live block (registrations, moves,
queue requests) succeed; without one, and on a read\-only file system, they
fail.
A preset change always fails there: it makes a temporary file in the folder
and renames it over the state file.
.SH THE MANUAL CLOCK
With \fBZELMAR_SIM_CLOCK=manual\fR (or \fBclock=manual\fR under
\fB[camera]\fR) the camera's clock stands still until a test moves it on with
.B zelmar_sim_advance
(declared in \fIzelmar\-sim.h\fR); \fBtime_scale\fR does not apply.
The clock belongs to the camera: every process on the state file sees the
same time.
A fresh camera's clock starts at 0; camera time is counted in whole
microseconds, and each advance is rounded to the nearest one.
A process whose clock differs from that of the state file it meets fails.
.SH FAILURES ON REQUEST
\fBZELMAR_SIM_FAIL\fR is a comma\-separated list of rules: \fIoperation\fR
(the operation fails without setting an error) or
\fIoperation\fB=\fImessage\fR (it fails with an error of code 11 carrying
that message).
The operation is named with or without its \fBzelmar_\fR prefix; \fB*\fR
stands for every operation except \fBzelmar_init\fR, \fBzelmar_cleanup\fR
and \fBzelmar_get_num_video_channels\fR, and a rule naming an operation wins
over \fB*\fR.
Within a message \fB\e,\fR is a comma and \fB\e\e\fR a backslash.
The operations:
)";

// Code 2 is ERROR_STATE, again typed by hand.
constexpr const char *TAIL = R"(.SH FILES
.TP
.I ~/.local/state/zelmar\-sim/camera.state
the state file by default (\fB$XDG_STATE_HOME\fR in place of
\fI~/.local/state\fR where it is set)
.TP
.IB "state file" .lock
the lock file and the live state
.TP
.IB . "state file name" .tmp
the temporary file of a preset change, renamed over the state file
.SH NOTES
A file size limit (\fBulimit \-f\fR) kills a process with \fBSIGXFSZ\fR when
a write goes past it; an application that ignores \fBSIGXFSZ\fR gets an error
of code 2 from the failing call instead, and the state file stays as it was.
.SH SEE ALSO
.BR yxptz (1)
)";

// Joins the fixed texts and the generated lists in page order; a heading without its own .SH or
// .SS would fall into the section before it.
std::string man_page()
{
    // An ordinary literal, unlike the raw texts above, so each roff backslash is doubled.
    std::string out = ".TH YXPTZ\\-VIRTUAL\\-CAMERA 7 \"\" \"yxptz\" \"yxptz\"\n";
    out += DESCRIPTION;
    out += ".SH ENVIRONMENT\n";
    for (gsize i = 0; i < N_VARIABLES; i++)
        out += format(".TP\n.B %s\n", VARIABLES[i].name) + roff(VARIABLES[i].meaning) +
               ".\nUnset or empty: " + roff(VARIABLES[i].unset) + ".\n";
    out += CONFIGURATION;
    out += ".SS [camera]\n" + man_settings(CAMERA_SETTINGS, N_CAMERA_SETTINGS);
    out += ".SS [channel N], N from 1 to channels\nA channel without a group of its own has every "
           "default.\n" +
           man_settings(CHANNEL_SETTINGS, N_CHANNEL_SETTINGS);
    out += BEHAVIOUR;
    // This table ends with a null pointer instead of having a count. Without .br, roff would fill
    // the names into one paragraph.
    for (const char *const *op = OPERATIONS; *op != nullptr; op++)
        out += format(".br\n\\fB%s\\fR\n", roff(*op).c_str());
    // The domain name repeats the string in error_quark() and has to change with it.
    out += ".SH ERRORS\nErrors are in the GLib domain \\fBzelmar\\-sim\\-error\\fR:\n";
    // No full stop is added to these meanings, unlike those of the settings and variables.
    for (gsize i = 0; i < N_ERROR_MEANINGS; i++)
        out +=
            format(".TP\n.B %d\n", ERROR_MEANINGS[i].code) + roff(ERROR_MEANINGS[i].meaning) + "\n";
    return out + TAIL;
}

} // namespace

int main(int argc, char **argv)
{
    // A string_view, so that the comparisons below look at the characters and not at the pointers.
    const std::string_view what = argc == 2 ? argv[1] : "";
    std::string text;
    if (what == "man")
        text = man_page();
    else if (what == "camera")
        text = markdown_settings(CAMERA_SETTINGS, N_CAMERA_SETTINGS);
    else if (what == "channel")
        text = markdown_settings(CHANNEL_SETTINGS, N_CHANNEL_SETTINGS);
    else if (what == "variables")
        text = markdown_variables();
    else if (what == "errors")
        text = markdown_errors();
    else {
        // Standard output is usually redirected into the generated document, so the usage goes to
        // standard error. Status 2 tells a wrong call from a failed write, which gives 1.
        std::fputs("usage: zelmar-docgen man|camera|channel|variables|errors\n", stderr);
        return 2;
    }
    // fputs may only fill the buffer, so a full disk can show up as late as the flush; checking
    // both keeps a truncated document from passing as a success.
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
