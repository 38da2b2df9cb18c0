// The handlers of the command table: each calls the library and fills a
// result, which the output renders.
#include "commands.h"

#include <string>

#include "decimal.h"
#include "ops.h"
#include "sim_clock.h"

namespace yxptz
{
namespace
{

// Waits after a move when the command asks for it; the end goes to *move.
int finish_wait(const Command &command, Output &out, const Target *target, MoveResult *move)
{
    if (!command.wait)
        return EXIT_OK;
    WaitOptions options;
    options.timeout_ms = command.timeout_ms;
    options.interval_ms = command.interval_ms;
    options.show = !command.json;
    options.target = target;
    options.prefix = "  ";
    Stopped stopped;
    g_autoptr(GError) error = nullptr;
    switch (wait_until_still(command.channel, options, &stopped.at, &stopped.elapsed_ms, &error)) {
    case WaitEnd::failed:
        return out.fail("wait", error);
    case WaitEnd::timed_out:
        return out.fail("wait", "still moving after " + format_seconds(stopped.elapsed_ms) + " s");
    case WaitEnd::interrupted:
        return out.fail("wait", std::string("interrupted"), EXIT_INTERRUPTED);
    case WaitEnd::stopped:
        break;
    }
    move->stopped = stopped;
    return EXIT_OK;
}

// The degrees of a unit-less pan or tilt (1.0 is 360 degrees).
YXPTZFixed turns_to_degrees(YXPTZFixed value)
{
    return static_cast<YXPTZFixed>(static_cast<gint64>(value) * 360);
}

bool moves(YXPTZFixed speed)
{
    return speed != 0 && speed != YX_PTZ_MOVEMENT_NO_VALUE;
}

MoveResult move_of(const Command &command, MoveKind kind)
{
    MoveResult move;
    move.channel = command.channel;
    move.kind = kind;
    move.pan = command.pan;
    move.tilt = command.tilt;
    move.zoom = command.zoom;
    move.speed = command.speed;
    move.unitless = command.unitless;
    move.preset = command.preset;
    return move;
}

// Where a preset lies, for the progress of a wait; false when unknown.
bool preset_target(Session &session, const Command &command, Target *target)
{
    std::vector<PresetEntry> presets;
    if (!query_presets(session, command.channel, &presets, nullptr))
        return false;
    for (const PresetEntry &preset : presets) {
        const bool found = command.preset.by_name ? preset.name == command.preset.name
                                                  : preset.number == command.preset.number;
        if (found) {
            // A position the type cannot hold is shown without a target.
            target->pan = float_to_fixed(preset.pan).value_or(YX_PTZ_MOVEMENT_NO_VALUE);
            target->tilt = float_to_fixed(preset.tilt).value_or(YX_PTZ_MOVEMENT_NO_VALUE);
            return true;
        }
    }
    return false;
}

} // namespace

// --- the handlers ----------------------------------------------------------

int show_info(Session &, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    InfoResult info;
    info.unitless = command.unitless;
    info.channels = yx_ptz_get_num_video_channels(&error);
    if (info.channels < 0)
        return out.fail("channel count", error);

    const gint first = command.all_channels ? 1 : command.channel;
    const gint last = command.all_channels ? info.channels : command.channel;
    for (gint channel = first; channel <= last; ++channel) {
        ChannelInfo one;
        std::string operation;
        if (!channel_info(channel, command.unitless, &one, &operation, &error)) {
            // The whole list goes on past a channel without PTZ.
            const bool without_ptz = operation.rfind("capabilities", 0) == 0;
            if (!command.all_channels || !without_ptz)
                return out.fail(operation, error);
            one = ChannelInfo{channel, false, error->message, {}, {}, 0, 0};
            g_clear_error(&error);
        }
        info.list.push_back(std::move(one));
    }
    out.done(std::move(info));
    return EXIT_OK;
}

int show_status(Session &, const Command &command, Output &out)
{
    StatusResult status;
    status.channel = command.channel;
    status.unitless = command.unitless;
    status.native_zoom = command.native_zoom;
    gboolean moving = FALSE;
    g_autoptr(GError) error = nullptr;
    if (!read_position(command.channel, command.unitless, command.native_zoom, &status.position,
                       &error))
        return out.fail("status", error);
    if (!yx_ptz_movement_handler_is_ptz_moving(command.channel, &moving, &error))
        return out.fail("moving flag", error);
    status.moving = moving;
    out.done(std::move(status));
    return EXIT_OK;
}

int move(Session &session, const Command &command, Output &out)
{
    const bool relative = command.action == Action::move_relative;
    g_autoptr(GError) error = nullptr;
    if (!move_to(session, command.channel, relative, command.unitless, command.pan, command.tilt,
                 command.zoom, command.speed, &error))
        return out.fail(relative ? "relative move" : "absolute move", error);
    MoveResult move = move_of(command, relative ? MoveKind::relative : MoveKind::absolute);
    out.progress(move);

    // Where an absolute move heads, in the degrees the progress shows.
    Target target;
    if (!relative) {
        target.pan = command.unitless && command.pan != YX_PTZ_MOVEMENT_NO_VALUE
                         ? turns_to_degrees(command.pan)
                         : command.pan;
        target.tilt = command.unitless && command.tilt != YX_PTZ_MOVEMENT_NO_VALUE
                          ? turns_to_degrees(command.tilt)
                          : command.tilt;
        target.zoom = command.zoom;
    }
    const int waited = finish_wait(command, out, relative ? nullptr : &target, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

int move_continuous(Session &session, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    if (!move_continuously(session, command.channel, command.pan, command.tilt, command.zoom,
                           &error))
        return out.fail("continuous move", error);
    MoveResult move = move_of(command, MoveKind::continuous);
    out.progress(move);
    if (command.duration_ms < 0) {
        out.done(std::move(move));
        return EXIT_OK;
    }

    // Stopped also when interrupted, so that the camera does not run on.
    const bool slept = pause_ms(command.duration_ms);
    const bool pan_tilt = moves(command.pan) || moves(command.tilt);
    if (!yx_ptz_movement_handler_continuous_stop(session.group(), command.channel, pan_tilt,
                                                 moves(command.zoom), 0, nullptr, nullptr, &error))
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
    if (!yx_ptz_movement_handler_continuous_stop(session.group(), command.channel,
                                                 command.stop_pan_tilt, command.stop_zoom, 0,
                                                 nullptr, nullptr, &error))
        return out.fail("stop", error);
    out.done(StopResult{command.channel, command.stop_pan_tilt, command.stop_zoom});
    return EXIT_OK;
}

int home(Session &session, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    if (!yx_ptz_preset_handler_goto_home(session.group(), command.channel, command.speed,
                                         YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr,
                                         &error))
        return out.fail("home", error);
    MoveResult move = move_of(command, MoveKind::home);
    out.progress(move);
    const int waited = finish_wait(command, out, nullptr, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

int preset_list(Session &session, const Command &command, Output &out)
{
    PresetListResult list;
    list.channel = command.channel;
    g_autoptr(GError) error = nullptr;
    if (!query_presets(session, command.channel, &list.presets, &error))
        return out.fail("preset list", error);
    out.done(std::move(list));
    return EXIT_OK;
}

int preset_add(Session &session, const Command &command, Output &out)
{
    PresetResult added{command.channel, PresetChange::added, command.preset};
    g_autoptr(GError) error = nullptr;
    if (!yx_ptz_preset_handler_create_preset_name(session.group(), command.channel,
                                                  command.preset.name.c_str(), &added.preset.number,
                                                  &error))
        return out.fail("preset add", error);
    out.done(std::move(added));
    return EXIT_OK;
}

int preset_change(Session &session, const Command &command, Output &out)
{
    const bool set = command.action == Action::preset_set;
    const PresetRef &preset = command.preset;
    YXPTZControlQueueGroup *group = session.group();
    const gchar *name = preset.name.c_str();
    g_autoptr(GError) error = nullptr;
    gboolean done = FALSE;
    if (set) {
        done = preset.by_name
                   ? yx_ptz_preset_handler_set_preset_name(group, command.channel, name, 0, &error)
                   : yx_ptz_preset_handler_set_preset_number(group, command.channel, preset.number,
                                                             0, &error);
    } else {
        done = preset.by_name
                   ? yx_ptz_preset_handler_remove_preset_name(group, command.channel, name, &error)
                   : yx_ptz_preset_handler_remove_preset_number(group, command.channel,
                                                                preset.number, &error);
    }
    if (!done)
        return out.fail(set ? "preset set" : "preset remove", error);
    out.done(
        PresetResult{command.channel, set ? PresetChange::set : PresetChange::removed, preset});
    return EXIT_OK;
}

int preset_goto(Session &session, const Command &command, Output &out)
{
    Target target;
    const bool known = command.wait && !command.json && preset_target(session, command, &target);
    const PresetRef &preset = command.preset;
    g_autoptr(GError) error = nullptr;
    const gboolean done =
        preset.by_name ? yx_ptz_preset_handler_goto_preset_name(
                             session.group(), command.channel, preset.name.c_str(), command.speed,
                             YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr, &error)
                       : yx_ptz_preset_handler_goto_preset_number(
                             session.group(), command.channel, preset.number, command.speed,
                             YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr, &error);
    if (!done)
        return out.fail("preset goto", error);
    MoveResult move = move_of(command, MoveKind::preset);
    out.progress(move);
    const int waited = finish_wait(command, out, known ? &target : nullptr, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

int queue(Session &session, const Command &command, Output &out)
{
    QueueResult queue;
    queue.channel = command.channel;
    for (const YXPTZControlQueueRequest request : command.requests) {
        QueueAnswer answer;
        answer.request = request;
        g_autoptr(GError) error = nullptr;
        answer.result = yx_ptz_control_queue_request(session.group(), command.channel, request,
                                                     &answer.queue_pos, &answer.time_to_pos_one,
                                                     &answer.poll_time, &error);
        if (!answer.result)
            return out.fail(std::string("queue ") + queue_request_name(request), error);
        queue.answers.push_back(answer);
        out.progress(queue);
    }
    out.done(std::move(queue));
    return EXIT_OK;
}

int wait(Session &, const Command &command, Output &out)
{
    Command waiting = command;
    waiting.wait = true;
    MoveResult move;
    move.channel = command.channel;
    move.kind = MoveKind::wait;
    const int waited = finish_wait(waiting, out, nullptr, &move);
    if (waited != EXIT_OK)
        return waited;
    out.done(std::move(move));
    return EXIT_OK;
}

namespace
{

using Handler = int (*)(Session &session, const Command &command, Output &out);

// The handler of each row of the command table, in the order of the rows.
constexpr Handler HANDLERS[] = {
#define YXPTZ_COMMAND(id, word, action_word, positional, options, check, handler, brief, summary)  \
    handler,
#include "table.def"
#undef YXPTZ_COMMAND
};

// What of a command waits for the camera in real time, or nullptr.
const char *real_time_wait(const Command &command)
{
    if (command.action == Action::demo)
        return "demo";
    if (command.action == Action::wait)
        return "wait";
    if (command.action == Action::move_continuous && command.duration_ms >= 0)
        return "move cont --for";
    return command.wait ? "--wait" : nullptr;
}

bool needs_session(Action action)
{
#if YXPTZ_SIM
    return action != Action::sim_advance && action != Action::sim_time;
#else
    (void)action;
    return true;
#endif
}

int run(const Command &command, Output &out)
{
    // A camera whose clock is manual moves only when it is advanced, so such
    // a wait would never end: refused before anything is sent.
    if (const char *what = real_time_wait(command); what && camera_clock_is_manual())
        return out.fail(what,
                        std::string("the camera's clock is manual and stands still until it is "
                                    "advanced: advance it with 'yxptz sim advance SECONDS' "
                                    "instead of waiting"),
                        EXIT_USAGE);
    Session session;
    if (!needs_session(command.action))
        return HANDLERS[static_cast<std::size_t>(command.action)](session, command, out);
    g_autoptr(GError) error = nullptr;
    if (!session.start(&error))
        return out.fail("start-up", error);
    const int status = HANDLERS[static_cast<std::size_t>(command.action)](session, command, out);
    g_clear_error(&error);
    if (!session.stop(&error) && status == EXIT_OK)
        return out.fail("shut-down", error);
    return status;
}

} // namespace

int run_command(const Command &command)
{
    catch_interrupts();
    Output out(command.json);
    const int status = run(command, out);
    out.finish();
    return status;
}

} // namespace yxptz
