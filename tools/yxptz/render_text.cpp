// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The text renderer: what people read on a terminal.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <glib.h>

#include "decimal.h"
#include "render.h"
#include "table.h"
#include "text.h"
#include "values.h"

namespace yxptz
{
namespace
{

// Turns a Result into lines of text through two sets of overloads, progress_text for what is shown
// while a command runs and done_text for its end. text_progress and text_done pick the overload by
// the type the variant holds. Every text that is not empty ends in a newline, and an empty one
// means there is nothing to show, so Output can write either as it is. Text from the camera or the
// service goes through escape, except the bare list of names, which nameable has filtered.
constexpr const char *CAPABILITY_PREFIX = "YX_PTZ_MOVE_";
// Shared by the heading and the rows of the preset table; both must use it or the columns drift
// apart.
constexpr std::size_t NAME_COLUMNS = 24;

std::string with_unit(YXPTZFixed value, bool unitless)
{
    return format_fixed(value) + (unitless ? "" : " degrees");
}

// YX_PTZ_MOVEMENT_NO_VALUE as target means the value stands alone, without an arrow. Value and
// target are rounded alike, so they can be compared by eye.
std::string show_value(YXPTZFixed value, int decimals, YXPTZFixed target)
{
    std::string text = format_fixed(value, decimals);
    if (target != YX_PTZ_MOVEMENT_NO_VALUE)
        text += " -> " + format_fixed(target, decimals);
    return text;
}

// Declared apart from the definitions because GCC does not take the attribute on a definition. It
// makes the compiler check each call's arguments against its format.
std::string formatted(const char *format, ...) G_GNUC_PRINTF(1, 2);
std::string line(const char *format, ...) G_GNUC_PRINTF(1, 2);

std::string formatted(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // g_autofree releases the buffer on return, after the returned string has copied it.
    g_autofree gchar *text = g_strdup_vprintf(format, args);
    va_end(args);
    return text;
}

// formatted() as one line of output.
std::string line(const char *format, ...)
{
    // Formats from its own va_list, as a variadic function cannot hand its arguments on to
    // formatted().
    va_list args;
    va_start(args, format);
    g_autofree gchar *text = g_strdup_vprintf(format, args);
    va_end(args);
    return std::string(text) + "\n";
}

std::string preset_label(const PresetRef &preset)
{
    // The quotes tell a preset named '3' from preset number 3.
    return preset.by_name ? "'" + escape(preset.name) + "'" : std::to_string(preset.number);
}

std::string at_speed(YXPTZFixed speed)
{
    // Speed 0 is the camera's own speed and is not mentioned. The leading space belongs to the
    // phrase, so callers put it straight after the previous word.
    return speed != 0 ? " at speed " + format_fixed(speed) : "";
}

// --- each result ---------------------------------------------------------

std::string channel_text(const ChannelInfo &info, bool unitless)
{
    // Such a channel gets one line with the reason; its limits and field of view are not shown.
    if (!info.ptz)
        return line("channel %d: no PTZ (%s)", info.channel, escape(info.reason).c_str());
    std::string moves;
    for (const std::string &name : info.capabilities) {
        const char *move = name.c_str();
        // Skips the prefix only where it is present, so the pointer stays inside the name; a
        // capability named otherwise is shown whole.
        if (g_str_has_prefix(move, CAPABILITY_PREFIX))
            move += std::strlen(CAPABILITY_PREFIX);
        moves += (moves.empty() ? "" : " ") + escape(move);
    }
    const Limits &l = info.limits;
    const char *unit = unitless ? " (unit-less, 1 is 360 degrees)" : " degrees";
    // The strings made for c_str() in these calls live until the end of the whole expression, so
    // the pointers stay valid while each line is formatted.
    return line("channel %d", info.channel) +
           line("  moves          %s", moves.empty() ? "none" : moves.c_str()) +
           line("  pan limits     %s%s", range_text(l.pan).c_str(), unit) +
           line("  tilt limits    %s%s", range_text(l.tilt).c_str(), unit) +
           line("  zoom limits    %s (unit-less)", range_text(l.zoom).c_str()) +
           line("  field of view  %s x %s degrees (horizontal x vertical)",
                format_fixed(info.fov.horizontal, 2).c_str(),
                format_fixed(info.fov.vertical, 2).c_str());
}

std::string done_text(const InfoResult &r)
{
    std::string text = line("video channels: %d", r.channels);
    for (const ChannelInfo &info : r.list)
        text += channel_text(info, r.unitless);
    return text;
}

std::string done_text(const StatusResult &r)
{
    return line("channel %d", r.channel) +
           line("  pan     %s", with_unit(r.position.pan, r.unitless).c_str()) +
           line("  tilt    %s", with_unit(r.position.tilt, r.unitless).c_str()) +
           line("  zoom    %s (%s)", format_fixed(r.position.zoom).c_str(),
                r.native_zoom ? "native" : "unit-less") +
           line("  moving  %s", r.moving ? "yes" : "no");
}

// "pan 30 degrees, tilt -15 degrees, speed 1" or "pan speed 0.1"
std::string move_values(const MoveResult &r)
{
    // For a continuous move the values are speeds: each gets the word "speed" and loses its unit.
    const bool speeds = r.kind == MoveKind::continuous;
    std::string text;
    auto add = [&](const char *name, YXPTZFixed value, bool angle) {
        // A motion that was not given adds neither text nor comma, so a move of zoom alone starts
        // with "zoom".
        if (value == YX_PTZ_MOVEMENT_NO_VALUE)
            return;
        // The unit is added only to angles; zoom passes false because it has none in either space.
        text += (text.empty() ? "" : ", ") + std::string(name) + (speeds ? " speed " : " ") +
                (angle && !speeds ? with_unit(value, r.move.unitless) : format_fixed(value));
    };
    add("pan", r.move.pan, true);
    add("tilt", r.move.tilt, true);
    add("zoom", r.move.zoom, false);
    // A continuous move has its speeds in the values themselves, so the separate speed is for the
    // other kinds, and 0 is left out.
    if (!speeds && r.move.speed != 0)
        text += ", speed " + format_fixed(r.move.speed);
    return text;
}

std::string progress_text(const MoveResult &r)
{
    switch (r.kind) {
    case MoveKind::absolute:
    case MoveKind::relative:
    case MoveKind::continuous: {
        const char *what = r.kind == MoveKind::absolute   ? "absolute move"
                           : r.kind == MoveKind::relative ? "relative move"
                                                          : "continuous move";
        return line("%s on channel %d: %s", what, r.channel, move_values(r).c_str());
    }
    case MoveKind::home:
        return line("channel %d going home%s", r.channel, at_speed(r.move.speed).c_str());
    case MoveKind::preset:
        return line("channel %d going to preset %s%s", r.channel, preset_label(r.preset).c_str(),
                    at_speed(r.move.speed).c_str());
    // A wait gives the camera no order, so there is nothing to announce.
    case MoveKind::wait:
        break;
    }
    return "";
}

std::string done_text(const MoveResult &r)
{
    // The end of a wait comes first because it also knows the position. Otherwise a continuous
    // move with a duration of 1500 ms gives "stopped after 1.5 s", and anything else gives no
    // text, its order having been shown by progress_text.
    if (r.stopped)
        return line("stopped after %s s at %s", format_seconds(r.stopped->elapsed_ms).c_str(),
                    describe_position(r.stopped->at).c_str());
    if (r.kind == MoveKind::continuous && r.duration_ms >= 0)
        return line("stopped after %s s", format_seconds(r.duration_ms).c_str());
    return "";
}

std::string done_text(const StopResult &r)
{
    return line("stopped continuous movement on channel %d: %s", r.channel,
                r.pan_tilt && r.zoom ? "pan, tilt and zoom"
                : r.pan_tilt         ? "pan and tilt"
                                     : "zoom");
}

std::string done_text(const PresetListResult &r)
{
    // Checked before the empty list, so that asking for names prints nothing when there are none,
    // rather than a sentence that could be read as a name.
    if (r.names_only) {
        // As they are: such names hold nothing that acts on a terminal.
        std::string text;
        for (const std::string &name : nameable(r.presets))
            text += name + "\n";
        return text;
    }
    if (r.presets.empty())
        return line("channel %d: no presets", r.channel);
    std::string text = line("channel %d: %zu preset%s", r.channel, r.presets.size(),
                            r.presets.size() == 1 ? "" : "s");
    // The heading's first ten characters match "  %6d  " in the rows (2 + 6 + 2), and the last
    // three columns use the same widths of 9, 9 and 10. Change one and the other must follow.
    text += "  number  " + pad_right("name", NAME_COLUMNS) +
            line(" %9s %9s %10s", "pan", "tilt", "zoom steps");
    for (const PresetEntry &preset : r.presets) {
        text += formatted("  %6d  ", preset.number) + pad_right(escape(preset.name), NAME_COLUMNS) +
                line(" %9.2f %9.2f %10d", static_cast<double>(preset.pan),
                     static_cast<double>(preset.tilt), preset.zoom_steps);
    }
    return text;
}

std::string done_text(const PresetResult &r)
{
    switch (r.change) {
    case PresetChange::added:
        return line("preset %d '%s' stored on channel %d", r.preset.number,
                    escape(r.preset.name).c_str(), r.channel);
    case PresetChange::set:
        return line("preset %s of channel %d set to the current position",
                    preset_label(r.preset).c_str(), r.channel);
    case PresetChange::removed:
        // Leaves the switch for the return below, which gives the function a result on every path.
        break;
    }
    return line("preset %s removed from channel %d", preset_label(r.preset).c_str(), r.channel);
}

// The newest answer, as it comes.
std::string progress_text(const QueueResult &r)
{
    if (r.answers.empty())
        return "";
    // Shows only the last answer, so the caller has to report progress after each one that it
    // adds; done_text relies on this and shows none.
    const QueueAnswer &a = r.answers.back();
    return line("queue %s on channel %d", queue_request_name(a.request), r.channel) +
           line("  queue_pos        %d", a.place.pos) +
           line("  time_to_pos_one  %d", a.place.time_to_pos_one) +
           line("  poll_time        %d", a.place.poll_time);
}

std::string done_text(const QueueResult &)
{
    return ""; // every answer was shown as it came
}

std::string done_text(const ClockResult &r)
{
    // Without an advance the time is printed bare, with no words or unit around it.
    if (!r.advanced_us)
        return format_micros(r.time_us) + "\n";
    return "camera time " + format_micros(r.time_us) + " s (advanced " +
           format_micros(*r.advanced_us) + " s)\n";
}

// Catches the results that have nothing to show while running. The overloads for MoveResult and
// QueueResult win over it, as a plain function is preferred to an equally good template. done_text
// has no such fallback, so a new result type must bring its own.
template <typename T>
std::string progress_text(const T &)
{
    return "";
}

std::string done_text(const std::monostate &)
{
    return "";
}

} // namespace

std::string text_progress(const Result &result)
{
    return std::visit([](const auto &r) { return progress_text(r); }, result);
}

std::string text_done(const Result &result)
{
    return std::visit([](const auto &r) { return done_text(r); }, result);
}

std::string text_failure(const Failure &f)
{
    // Comes before the test for an empty message, so a GError without text still shows its domain
    // and code.
    if (f.has_error)
        return line("yxptz: %s: %s (%s code %d)", f.operation.c_str(), escape(f.message).c_str(),
                    f.domain.c_str(), f.code);
    if (f.message.empty())
        return line("yxptz: %s failed; the service gave no message", f.operation.c_str());
    return line("yxptz: %s: %s", f.operation.c_str(), escape(f.message).c_str());
}

std::vector<std::string> nameable(const std::vector<PresetEntry> &presets)
{
    std::vector<std::string> names;
    std::string refused;
    for (const PresetEntry &preset : presets) {
        // Keeps the names that read_preset_name accepts, in the order of the presets. What it puts
        // in refused is not used here. Both renderers call this function, so their lists of names
        // agree.
        if (read_preset_name(preset.name, &refused))
            names.push_back(preset.name);
    }
    return names;
}

std::string format_seconds(gint64 ms)
{
    std::string text = std::to_string(ms / 1000);
    // Whole seconds return here, so the trimming below always meets a digit other than 0 and
    // cannot reach the point or eat into a number such as 10.
    if (ms % 1000 == 0)
        return text;
    char fraction[8];
    // Three digits with leading zeros keep the place value: 20 ms gives ".020", trimmed to "0.02",
    // where a plain 20 would read as 0.2 s. ms is expected to be zero or more.
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms % 1000));
    text += fraction;
    while (text.back() == '0')
        text.pop_back();
    return text;
}

std::string describe_position(const Position &position, const Target *target)
{
    // Every field of a default Target is YX_PTZ_MOVEMENT_NO_VALUE, so a null target prints no
    // arrows and needs no case of its own.
    const Target none;
    const Target &to = target ? *target : none;
    return "pan " + show_value(position.pan, 2, to.pan) + "  tilt " +
           show_value(position.tilt, 2, to.tilt) + "  zoom " +
           show_value(position.zoom, 3, to.zoom);
}

} // namespace yxptz
