// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The handlers of the command table: each asks the library layer, fills a
// result and gives it to the output.
#include "commands.h"

#include <string>

#include "fixed.h"
#include "interrupt.h"
#include "library.h"
#include "output.h"
#include "wait.h"

namespace yxptz
{
namespace
{

// Waits after a move when the command asks for it; the end goes to *move.
int finish_wait(const Session &session, const Command &command, Output &out, const Target *target,
                MoveResult *move)
{
    if (!command.wait)
        return EXIT_OK;
    WaitOptions options;
    options.timeout_ms = command.timeout_ms;
    options.interval_ms = command.interval_ms;
    WaitDisplay display;
    display.target = target;
    WaitProgress last;
    const int waited = show_wait(session, command.channel, options, display, "wait", out, &last);
    if (waited != EXIT_OK)
        return waited;
    move->stopped = Stopped{last.elapsed_ms, last.at};
    return EXIT_OK;
}

// The degrees of a unit-less pan or tilt (1.0 is 360 degrees); exact for
// the unit-less range of -1 to 1.
YXPTZFixed degrees_of_turns(YXPTZFixed value)
{
    // In 16.16 a quarter turn is 16384, and 16384 * 360 = 5898240, which is 90.0. The mark for a
    // motion left out has to pass unchanged, as multiplying it would turn it into a position.
    return value == YX_PTZ_MOVEMENT_NO_VALUE ? value : static_cast<YXPTZFixed>(value * 360);
}

// Tells whether a continuous move set this axis going: neither a speed of zero nor one left out
// does. move_continuous uses it to choose what to stop.
bool moves(YXPTZFixed speed)
{
    return speed != 0 && speed != YX_PTZ_MOVEMENT_NO_VALUE;
}

MoveResult result_of(const Command &command, MoveKind kind)
{
    MoveResult move;
    move.channel = command.channel;
    move.kind = kind;
    move.move = command.move;
    move.preset = command.preset;
    return move;
}

// Where a preset lies, for the progress of a wait; false when unknown.
bool preset_target(const Session &session, const Command &command, Target *target)
{
    std::vector<PresetEntry> presets;
    g_autoptr(GError) error = nullptr;
    // A failure here is not reported, as the position only serves the display. The move goes ahead
    // without a target.
    if (!session.presets(command.channel, &presets, &error))
        return false;
    for (const PresetEntry &preset : presets) {
        // The reference holds either a name or a number, and by_name says which of the two fields
        // counts.
        const bool found = command.preset.by_name ? preset.name == command.preset.name
                                                  : preset.number == command.preset.number;
        if (found) {
            // A position the type cannot hold is shown without a target.
            target->pan = fixed_from_float_nearest(preset.pan).value_or(YX_PTZ_MOVEMENT_NO_VALUE);
            target->tilt = fixed_from_float_nearest(preset.tilt).value_or(YX_PTZ_MOVEMENT_NO_VALUE);
            return true;
        }
    }
    return false;
}

// What info shows of one channel. A channel whose capabilities cannot be
// read has no PTZ: in the list of every channel it is shown as such.
int channel_info(const Session &session, const Command &command, gint channel, Output &out,
                 ChannelInfo *info)
{
    const std::string which = " of channel " + std::to_string(channel);
    g_autoptr(GError) error = nullptr;
    info->channel = channel;
    if (!session.capabilities(channel, &info->capabilities, &error)) {
        if (!command.all_channels)
            return out.fail("capabilities" + which, error);
        info->reason = error->message;
        return EXIT_OK;
    }
    if (!session.limits(channel, command.move.unitless, &info->limits, &error))
        return out.fail("limits" + which, error);
    if (!session.field_of_view(channel, &info->fov, &error))
        return out.fail("field of view" + which, error);
    info->ptz = true;
    return EXIT_OK;
}

} // namespace

// --- the handlers ----------------------------------------------------------

int show_info(Session &session, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    InfoResult info;
    info.unitless = command.move.unitless;
    info.channels = session.channel_count(&error);
    if (info.channels < 0)
        return out.fail("channel count", error);

    const gint first = command.all_channels ? 1 : command.channel;
    const gint last = command.all_channels ? info.channels : command.channel;
    for (gint channel = first; channel <= last; ++channel) {
        ChannelInfo one;
        const int status = channel_info(session, command, channel, out, &one);
        if (status != EXIT_OK)
            return status;
        info.list.push_back(std::move(one));
    }
    out.done(std::move(info));
    return EXIT_OK;
}

int show_status(Session &session, const Command &command, Output &out)
{
    StatusResult result;
    result.channel = command.channel;
    result.unitless = command.move.unitless;
    result.native_zoom = command.native_zoom;
    Status status;
    g_autoptr(GError) error = nullptr;
    if (!session.status(command.channel, command.move.unitless, command.native_zoom, &status,
                        &error))
        return out.fail("status", error);
    if (!session.moving(command.channel, &result.moving, &error))
        return out.fail("moving flag", error);
    result.position = status.position;
    out.done(std::move(result));
    return EXIT_OK;
}

int move(Session &session, const Command &command, Output &out)
{
    const bool relative = command.action == Action::move_relative;
    g_autoptr(GError) error = nullptr;
    const bool moved = relative ? session.move_relative(command.channel, command.move, &error)
                                : session.move_absolute(command.channel, command.move, &error);
    if (!moved)
        return out.fail(relative ? "relative move" : "absolute move", error);
    MoveResult move = result_of(command, relative ? MoveKind::relative : MoveKind::absolute);
    out.progress(move);

    // Where an absolute move heads, in the degrees the progress shows.
    Target target;
    if (!relative) {
        const Move &to = command.move;
        target.pan = to.unitless ? degrees_of_turns(to.pan) : to.pan;
        target.tilt = to.unitless ? degrees_of_turns(to.tilt) : to.tilt;
        target.zoom = to.zoom;
    }
    const int waited = finish_wait(session, command, out, relative ? nullptr : &target, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

int move_continuous(Session &session, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    const Move &speeds = command.move;
    if (!session.move_continuous(command.channel, Speeds{speeds.pan, speeds.tilt, speeds.zoom},
                                 &error))
        return out.fail("continuous move", error);
    MoveResult move = result_of(command, MoveKind::continuous);
    out.progress(move);
    if (command.duration_ms < 0) {
        out.done(std::move(move));
        return EXIT_OK;
    }

    // Stopped also when interrupted, so that the camera does not run on.
    const bool slept = pause_ms(command.duration_ms);
    const bool pan_tilt = moves(speeds.pan) || moves(speeds.tilt);
    if (!session.stop_continuous(command.channel, pan_tilt, moves(speeds.zoom), &error))
        return out.fail("stop", error);
    if (!slept)
        return out.fail("continuous move", std::string("interrupted"), EXIT_INTERRUPTED);
    move.duration_ms = command.duration_ms;
    out.done(std::move(move));
    return EXIT_OK;
}

int stop(Session &session, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    // Both flags go to the library as they stand, and the result repeats them.
    if (!session.stop_continuous(command.channel, command.stop_pan_tilt, command.stop_zoom, &error))
        return out.fail("stop", error);
    out.done(StopResult{command.channel, command.stop_pan_tilt, command.stop_zoom});
    return EXIT_OK;
}

int home(Session &session, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    if (!session.go_home(command.channel, command.move.speed, &error))
        return out.fail("home", error);
    MoveResult move = result_of(command, MoveKind::home);
    out.progress(move);
    const int waited = finish_wait(session, command, out, nullptr, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

int preset_list(Session &session, const Command &command, Output &out)
{
    PresetListResult list;
    list.channel = command.channel;
    // Affects the output alone; the complete entries are fetched either way.
    list.names_only = command.names;
    g_autoptr(GError) error = nullptr;
    if (!session.presets(command.channel, &list.presets, &error))
        return out.fail("preset list", error);
    out.done(std::move(list));
    return EXIT_OK;
}

int preset_add(Session &session, const Command &command, Output &out)
{
    // Starts from the preset as given; add_preset then writes the number of the new preset into
    // this copy, since the command itself is const.
    PresetResult added{command.channel, PresetChange::added, command.preset};
    g_autoptr(GError) error = nullptr;
    if (!session.add_preset(command.channel, command.preset.name, &added.preset.number, &error))
        return out.fail("preset add", error);
    out.done(std::move(added));
    return EXIT_OK;
}

// Shared by preset set and preset remove, which take the same channel and preset reference and
// differ in the call made.
int preset_change(Session &session, const Command &command, Output &out)
{
    const bool set = command.action == Action::preset_set;
    g_autoptr(GError) error = nullptr;
    const bool done = set ? session.set_preset(command.channel, command.preset, &error)
                          : session.remove_preset(command.channel, command.preset, &error);
    if (!done)
        return out.fail(set ? "preset set" : "preset remove", error);
    out.done(PresetResult{command.channel, set ? PresetChange::set : PresetChange::removed,
                          command.preset});
    return EXIT_OK;
}

int preset_goto(Session &session, const Command &command, Output &out)
{
    Target target;
    const bool known = command.wait && !command.json && preset_target(session, command, &target);
    g_autoptr(GError) error = nullptr;
    if (!session.go_to_preset(command.channel, command.preset, command.move.speed, &error))
        return out.fail("preset goto", error);
    MoveResult move = result_of(command, MoveKind::preset);
    out.progress(move);
    const int waited = finish_wait(session, command, out, known ? &target : nullptr, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

int queue(Session &session, const Command &command, Output &out)
{
    QueueResult queue;
    queue.channel = command.channel;
    // Sent one after the other in the order given. The first failure ends the command, so later
    // requests are not sent, while those before it have taken effect and been shown as progress.
    for (const YXPTZControlQueueRequest request : command.requests) {
        QueueAnswer answer;
        answer.request = request;
        g_autoptr(GError) error = nullptr;
        if (!session.queue_request(command.channel, request, &answer.place, &error))
            return out.fail(std::string("queue ") + queue_request_name(request), error);
        // A failed request has returned above, so each answer that gets into the list is a
        // success.
        answer.result = TRUE;
        queue.answers.push_back(answer);
        // Passes the whole list so far, not just the newest answer.
        out.progress(queue);
    }
    out.done(std::move(queue));
    return EXIT_OK;
}

int wait(Session &session, const Command &command, Output &out)
{
    // finish_wait returns at once unless the wait flag is set, and the command is const, so the
    // flag is set on a copy.
    Command waiting = command;
    waiting.wait = true;
    MoveResult move;
    move.channel = command.channel;
    move.kind = MoveKind::wait;
    const int waited = finish_wait(session, waiting, out, nullptr, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

} // namespace yxptz
