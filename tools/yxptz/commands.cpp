#include "commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "decimal.h"
#include "json.h"
#include "ops.h"
#include "view.h"
#include "zelmar.h"

namespace yxptz_cli
{
namespace
{

const char *const CAPABILITY_PREFIX = "YX_PTZ_MOVE_";

// Reports a failed call, frees its error, returns EXIT_FAILED.
int failed(const Command &command, const std::string &operation, GError *error)
{
    const int status = report_failure(command.json, operation, error);
    if (error)
        g_error_free(error);
    return status;
}

void print_json(const Json &json)
{
    std::printf("%s\n", json.text().c_str());
}

std::string with_unit(YXPTZFixed value, bool unitless)
{
    return format_fixed(value) + (unitless ? "" : " degrees");
}

// The degrees of a unit-less pan or tilt (1.0 is 360 degrees).
YXPTZFixed turns_to_degrees(YXPTZFixed value)
{
    return static_cast<YXPTZFixed>(static_cast<gint64>(value) * 360);
}

YXPTZFixed float_degrees(float degrees)
{
    return static_cast<YXPTZFixed>(std::lround(static_cast<double>(degrees) * 65536.0));
}

std::string preset_label(const PresetRef &preset)
{
    return preset.by_name ? "'" + preset.name + "'" : std::to_string(preset.number);
}

void add_position(Json *json, const Position &position)
{
    json->fixed("pan", position.pan).fixed("tilt", position.tilt).fixed("zoom", position.zoom);
}

// Waits after a move when --wait asks for it; adds the outcome to json.
int finish_wait(const Command &command, const Target *target, Json *json)
{
    if (!command.wait)
        return EXIT_OK;
    WaitOptions options;
    options.timeout_ms = command.timeout_ms;
    options.interval_ms = command.interval_ms;
    options.show = !command.json;
    options.target = target;
    options.prefix = "  ";
    Position final;
    gint64 elapsed_ms = 0;
    GError *error = nullptr;
    switch (wait_until_still(command.channel, options, &final, &elapsed_ms, &error)) {
    case WaitEnd::failed:
        return failed(command, "wait", error);
    case WaitEnd::timed_out:
        return report_message(command.json, "wait",
                              "still moving after " + format_seconds(elapsed_ms) + " s");
    case WaitEnd::interrupted:
        return report_message(command.json, "wait", "interrupted", EXIT_INTERRUPTED);
    case WaitEnd::stopped:
        break;
    }
    if (command.json) {
        json->begin_object("stopped").integer("elapsed_ms", elapsed_ms);
        add_position(json, final);
        json->end_object();
    } else {
        std::printf("stopped after %s s at %s\n", format_seconds(elapsed_ms).c_str(),
                    describe_position(final).c_str());
    }
    return EXIT_OK;
}

// --- info, status --------------------------------------------------------

int info(const Command &command)
{
    GError *error = nullptr;
    const gint count = yx_ptz_get_num_video_channels(&error);
    if (count < 0)
        return failed(command, "channel count", error);

    Json json;
    json.begin_object().integer("channels", count).begin_array("channel_info");
    if (!command.json)
        std::printf("video channels: %d\n", count);

    const gint first = command.all_channels ? 1 : command.channel;
    const gint last = command.all_channels ? count : command.channel;
    for (gint channel = first; channel <= last; ++channel) {
        GList *capabilities = yx_ptz_movement_handler_get_move_capabilities(channel, &error);
        if (error && command.all_channels) {
            // The whole list goes on past a channel without PTZ.
            json.begin_object()
                .integer("channel", channel)
                .boolean("ptz", false)
                .string("reason", error->message)
                .end_object();
            if (!command.json)
                std::printf("channel %d: no PTZ (%s)\n", channel, error->message);
            g_clear_error(&error);
            continue;
        }
        if (error)
            return failed(command, "capabilities of channel " + std::to_string(channel), error);

        YXPTZLimits *limits = nullptr;
        YXPTZFixed h_fov = 0;
        YXPTZFixed v_fov = 0;
        const YXPTZMovementPanTiltSpace space =
            command.unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE;
        if (!yx_ptz_movement_handler_get_ptz_limits(channel, space, YX_PTZ_MOVEMENT_ZOOM_UNITLESS,
                                                    &limits, &error)) {
            g_list_free_full(capabilities, g_free);
            return failed(command, "limits of channel " + std::to_string(channel), error);
        }
        if (!yx_ptz_movement_handler_get_fov(channel, &h_fov, &v_fov, &error)) {
            g_list_free_full(capabilities, g_free);
            g_free(limits);
            return failed(command, "field of view of channel " + std::to_string(channel), error);
        }

        json.begin_object().integer("channel", channel).boolean("ptz", true);
        json.begin_array("capabilities");
        std::string moves;
        for (GList *item = capabilities; item; item = item->next) {
            const char *name = static_cast<const char *>(item->data);
            json.string(nullptr, name);
            if (g_str_has_prefix(name, CAPABILITY_PREFIX))
                name += std::strlen(CAPABILITY_PREFIX);
            moves += (moves.empty() ? "" : " ") + std::string(name);
        }
        json.end_array();
        json.string("pan_tilt_space", command.unitless ? "unitless" : "degrees");
        json.begin_object("limits");
        json.begin_object("pan").fixed("min", limits->min_pan).fixed("max", limits->max_pan);
        json.end_object();
        json.begin_object("tilt").fixed("min", limits->min_tilt).fixed("max", limits->max_tilt);
        json.end_object();
        json.begin_object("zoom").fixed("min", limits->min_zoom).fixed("max", limits->max_zoom);
        json.end_object().end_object();
        json.begin_object("field_of_view").fixed("horizontal", h_fov).fixed("vertical", v_fov);
        json.end_object().end_object();

        if (!command.json) {
            const char *unit = command.unitless ? " (unit-less, 1 is 360 degrees)" : " degrees";
            std::printf("channel %d\n", channel);
            std::printf("  moves          %s\n", moves.empty() ? "none" : moves.c_str());
            std::printf("  pan limits     %s to %s%s\n", format_fixed(limits->min_pan).c_str(),
                        format_fixed(limits->max_pan).c_str(), unit);
            std::printf("  tilt limits    %s to %s%s\n", format_fixed(limits->min_tilt).c_str(),
                        format_fixed(limits->max_tilt).c_str(), unit);
            std::printf("  zoom limits    %s to %s (unit-less)\n",
                        format_fixed(limits->min_zoom).c_str(),
                        format_fixed(limits->max_zoom).c_str());
            std::printf("  field of view  %s x %s degrees (horizontal x vertical)\n",
                        format_fixed(h_fov, 2).c_str(), format_fixed(v_fov, 2).c_str());
        }
        g_list_free_full(capabilities, g_free);
        g_free(limits);
    }
    json.end_array().end_object();
    if (command.json)
        print_json(json);
    return EXIT_OK;
}

int status(const Command &command)
{
    Position position;
    gboolean moving = FALSE;
    GError *error = nullptr;
    if (!read_position(command.channel, command.unitless, command.native_zoom, &position, &error))
        return failed(command, "status", error);
    if (!yx_ptz_movement_handler_is_ptz_moving(command.channel, &moving, &error))
        return failed(command, "moving flag", error);

    if (command.json) {
        Json json;
        json.begin_object().integer("channel", command.channel);
        add_position(&json, position);
        json.string("pan_tilt_space", command.unitless ? "unitless" : "degrees")
            .string("zoom_space", command.native_zoom ? "native" : "unitless")
            .boolean("moving", moving)
            .end_object();
        print_json(json);
        return EXIT_OK;
    }
    std::printf("channel %d\n", command.channel);
    std::printf("  pan     %s\n", with_unit(position.pan, command.unitless).c_str());
    std::printf("  tilt    %s\n", with_unit(position.tilt, command.unitless).c_str());
    std::printf("  zoom    %s (%s)\n", format_fixed(position.zoom).c_str(),
                command.native_zoom ? "native" : "unit-less");
    std::printf("  moving  %s\n", moving ? "yes" : "no");
    return EXIT_OK;
}

// --- moves -------------------------------------------------------------------

std::string describe_move(const Command &command, bool speeds)
{
    std::string text;
    auto add = [&](const char *name, YXPTZFixed value, bool angle) {
        if (value == YX_PTZ_MOVEMENT_NO_VALUE)
            return;
        text += (text.empty() ? "" : ", ") + std::string(name) + " " +
                (angle && !speeds ? with_unit(value, command.unitless) : format_fixed(value));
    };
    add(speeds ? "pan speed" : "pan", command.pan, true);
    add(speeds ? "tilt speed" : "tilt", command.tilt, true);
    add(speeds ? "zoom speed" : "zoom", command.zoom, false);
    if (!speeds && command.speed != 0)
        text += ", speed " + format_fixed(command.speed);
    return text;
}

int move(const Session &session, const Command &command)
{
    const bool relative = command.action == Action::move_relative;
    const char *what = relative ? "relative move" : "absolute move";
    GError *error = nullptr;
    if (!move_to(session, command.channel, relative, command.unitless, command.pan, command.tilt,
                 command.zoom, command.speed, &error))
        return failed(command, what, error);

    Json json;
    json.begin_object()
        .integer("channel", command.channel)
        .string("move", relative ? "relative" : "absolute");
    if (!command.json)
        std::printf("%s on channel %d: %s\n", what, command.channel,
                    describe_move(command, false).c_str());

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
    const int waited = finish_wait(command, relative ? nullptr : &target, &json);
    if (waited != EXIT_OK)
        return waited;
    json.end_object();
    if (command.json)
        print_json(json);
    return EXIT_OK;
}

bool moves(YXPTZFixed speed)
{
    return speed != 0 && speed != YX_PTZ_MOVEMENT_NO_VALUE;
}

int move_continuous(const Session &session, const Command &command)
{
    GError *error = nullptr;
    if (!move_continuously(session, command.channel, command.pan, command.tilt, command.zoom,
                           &error))
        return failed(command, "continuous move", error);
    if (!command.json)
        std::printf("continuous move on channel %d: %s\n", command.channel,
                    describe_move(command, true).c_str());
    Json json;
    json.begin_object().integer("channel", command.channel).string("move", "continuous");
    if (command.duration_ms < 0) {
        json.boolean("stopped", false).end_object();
        if (command.json)
            print_json(json);
        return EXIT_OK;
    }

    // Stopped also when interrupted, so that the camera does not run on.
    const bool slept = pause_ms(command.duration_ms);
    const bool pan_tilt = moves(command.pan) || moves(command.tilt);
    if (!yx_ptz_movement_handler_continuous_stop(session.group(), command.channel, pan_tilt,
                                                 moves(command.zoom), 0, nullptr, nullptr, &error))
        return failed(command, "stop", error);
    if (!slept)
        return report_message(command.json, "continuous move", "interrupted", EXIT_INTERRUPTED);
    json.boolean("stopped", true).integer("duration_ms", command.duration_ms).end_object();
    if (command.json)
        print_json(json);
    else
        std::printf("stopped after %s s\n", format_seconds(command.duration_ms).c_str());
    return EXIT_OK;
}

int stop(const Session &session, const Command &command)
{
    GError *error = nullptr;
    if (!yx_ptz_movement_handler_continuous_stop(session.group(), command.channel,
                                                 command.stop_pan_tilt, command.stop_zoom, 0,
                                                 nullptr, nullptr, &error))
        return failed(command, "stop", error);
    if (command.json) {
        Json json;
        json.begin_object()
            .integer("channel", command.channel)
            .boolean("pan_tilt", command.stop_pan_tilt)
            .boolean("zoom", command.stop_zoom)
            .end_object();
        print_json(json);
    } else {
        std::printf("stopped continuous movement on channel %d: %s\n", command.channel,
                    command.stop_pan_tilt && command.stop_zoom ? "pan, tilt and zoom"
                    : command.stop_pan_tilt                    ? "pan and tilt"
                                                               : "zoom");
    }
    return EXIT_OK;
}

int home(const Session &session, const Command &command)
{
    GError *error = nullptr;
    if (!yx_ptz_preset_handler_goto_home(session.group(), command.channel, command.speed,
                                         YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr,
                                         &error))
        return failed(command, "home", error);
    if (!command.json)
        std::printf("channel %d going home\n", command.channel);
    Json json;
    json.begin_object().integer("channel", command.channel).string("move", "home");
    const int waited = finish_wait(command, nullptr, &json);
    if (waited != EXIT_OK)
        return waited;
    json.end_object();
    if (command.json)
        print_json(json);
    return EXIT_OK;
}

// --- presets --------------------------------------------------------------

void free_presets(GList *presets)
{
    g_list_free_full(presets, g_free);
}

std::string preset_name(const ZelmarPreset *preset)
{
    return std::string(preset->name, strnlen(preset->name, sizeof preset->name));
}

int preset_list(const Session &session, const Command &command)
{
    GError *error = nullptr;
    GList *presets =
        yx_ptz_preset_handler_query_presets(session.group(), command.channel, 0, &error);
    if (error)
        return failed(command, "preset list", error);

    if (command.json) {
        Json json;
        json.begin_object().integer("channel", command.channel).begin_array("presets");
        for (GList *item = presets; item; item = item->next) {
            const auto *preset = static_cast<const ZelmarPreset *>(item->data);
            json.begin_object()
                .integer("number", preset->number)
                .string("name", preset_name(preset))
                .real("pan", preset->pan)
                .real("tilt", preset->tilt)
                .integer("zoom", preset->zoom)
                .end_object();
        }
        json.end_array().end_object();
        print_json(json);
    } else if (!presets) {
        std::printf("channel %d: no presets\n", command.channel);
    } else {
        std::printf("channel %d: %u preset%s\n", command.channel, g_list_length(presets),
                    g_list_length(presets) == 1 ? "" : "s");
        std::printf("  %6s  %-24s %9s %9s %6s\n", "number", "name", "pan", "tilt", "zoom");
        for (GList *item = presets; item; item = item->next) {
            const auto *preset = static_cast<const ZelmarPreset *>(item->data);
            std::printf("  %6d  %-24s %9.2f %9.2f %6d\n", preset->number,
                        preset_name(preset).c_str(), static_cast<double>(preset->pan),
                        static_cast<double>(preset->tilt), preset->zoom);
        }
    }
    free_presets(presets);
    return EXIT_OK;
}

int preset_add(const Session &session, const Command &command)
{
    gint32 number = 0;
    GError *error = nullptr;
    if (!yx_ptz_preset_handler_create_preset_name(session.group(), command.channel,
                                                  command.preset.name.c_str(), &number, &error))
        return failed(command, "preset add", error);
    if (command.json) {
        Json json;
        json.begin_object()
            .integer("channel", command.channel)
            .integer("number", number)
            .string("name", command.preset.name)
            .end_object();
        print_json(json);
    } else {
        std::printf("preset %d '%s' stored on channel %d\n", number, command.preset.name.c_str(),
                    command.channel);
    }
    return EXIT_OK;
}

void add_preset(Json *json, const Command &command)
{
    json->begin_object().integer("channel", command.channel);
    if (command.preset.by_name)
        json->string("name", command.preset.name);
    else
        json->integer("number", command.preset.number);
}

int preset_change(const Session &session, const Command &command)
{
    const bool set = command.action == Action::preset_set;
    const PresetRef &preset = command.preset;
    const gchar *name = preset.name.c_str();
    GError *error = nullptr;
    gboolean done = FALSE;
    if (set) {
        done = preset.by_name
                   ? yx_ptz_preset_handler_set_preset_name(session.group(), command.channel, name,
                                                           0, &error)
                   : yx_ptz_preset_handler_set_preset_number(session.group(), command.channel,
                                                             preset.number, 0, &error);
    } else {
        done = preset.by_name
                   ? yx_ptz_preset_handler_remove_preset_name(session.group(), command.channel,
                                                              name, &error)
                   : yx_ptz_preset_handler_remove_preset_number(session.group(), command.channel,
                                                                preset.number, &error);
    }
    if (!done)
        return failed(command, set ? "preset set" : "preset remove", error);
    if (command.json) {
        Json json;
        add_preset(&json, command);
        json.string("done", set ? "set" : "removed").end_object();
        print_json(json);
    } else if (set) {
        std::printf("preset %s of channel %d set to the current position\n",
                    preset_label(preset).c_str(), command.channel);
    } else {
        std::printf("preset %s removed from channel %d\n", preset_label(preset).c_str(),
                    command.channel);
    }
    return EXIT_OK;
}

// Where a preset lies, for the progress of a wait; false when unknown.
bool preset_target(const Session &session, const Command &command, Target *target)
{
    GList *presets =
        yx_ptz_preset_handler_query_presets(session.group(), command.channel, 0, nullptr);
    bool found = false;
    for (GList *item = presets; item && !found; item = item->next) {
        const auto *preset = static_cast<const ZelmarPreset *>(item->data);
        found = command.preset.by_name ? preset_name(preset) == command.preset.name
                                       : preset->number == command.preset.number;
        if (found) {
            target->pan = float_degrees(preset->pan);
            target->tilt = float_degrees(preset->tilt);
        }
    }
    free_presets(presets);
    return found;
}

int preset_goto(const Session &session, const Command &command)
{
    Target target;
    const bool known = command.wait && !command.json && preset_target(session, command, &target);
    const PresetRef &preset = command.preset;
    GError *error = nullptr;
    const gboolean done =
        preset.by_name ? yx_ptz_preset_handler_goto_preset_name(
                             session.group(), command.channel, preset.name.c_str(), command.speed,
                             YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr, &error)
                       : yx_ptz_preset_handler_goto_preset_number(
                             session.group(), command.channel, preset.number, command.speed,
                             YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr, &error);
    if (!done)
        return failed(command, "preset goto", error);
    if (!command.json)
        std::printf("channel %d going to preset %s\n", command.channel,
                    preset_label(preset).c_str());
    Json json;
    add_preset(&json, command);
    const int waited = finish_wait(command, known ? &target : nullptr, &json);
    if (waited != EXIT_OK)
        return waited;
    json.end_object();
    if (command.json)
        print_json(json);
    return EXIT_OK;
}

// --- queue, wait ---------------------------------------------------------

const char *request_name(YXPTZControlQueueRequest request)
{
    switch (request) {
    case YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL:
        return "request";
    case YX_PTZ_CONTROL_QUEUE_DROP_CONTROL:
        return "drop";
    case YX_PTZ_CONTROL_QUEUE_QUERY_POSITION:
        return "query";
    default:
        return "poll";
    }
}

int queue(const Session &session, const Command &command)
{
    Json json;
    json.begin_object().integer("channel", command.channel).begin_array("requests");
    for (const YXPTZControlQueueRequest request : command.requests) {
        gint32 queue_pos = 0;
        gint32 time_to_pos_one = 0;
        gint32 poll_time = 0;
        GError *error = nullptr;
        const gboolean result =
            yx_ptz_control_queue_request(session.group(), command.channel, request, &queue_pos,
                                         &time_to_pos_one, &poll_time, &error);
        const std::string operation = std::string("queue ") + request_name(request);
        if (!result)
            return failed(command, operation, error);
        json.begin_object()
            .string("request", request_name(request))
            .integer("result", result)
            .integer("queue_pos", queue_pos)
            .integer("time_to_pos_one", time_to_pos_one)
            .integer("poll_time", poll_time)
            .end_object();
        if (!command.json) {
            std::printf("%s on channel %d\n", operation.c_str(), command.channel);
            std::printf("  queue_pos        %d\n", queue_pos);
            std::printf("  time_to_pos_one  %d\n", time_to_pos_one);
            std::printf("  poll_time        %d\n", poll_time);
        }
    }
    json.end_array().end_object();
    if (command.json)
        print_json(json);
    return EXIT_OK;
}

int wait(const Command &command)
{
    Command waiting = command;
    waiting.wait = true;
    Json json;
    json.begin_object().integer("channel", command.channel);
    const int waited = finish_wait(waiting, nullptr, &json);
    if (waited != EXIT_OK)
        return waited;
    json.end_object();
    if (command.json)
        print_json(json);
    return EXIT_OK;
}

int dispatch(const Session &session, const Command &command)
{
    switch (command.action) {
    case Action::info:
        return info(command);
    case Action::status:
        return status(command);
    case Action::move_absolute:
    case Action::move_relative:
        return move(session, command);
    case Action::move_continuous:
        return move_continuous(session, command);
    case Action::stop:
        return stop(session, command);
    case Action::home:
        return home(session, command);
    case Action::preset_list:
        return preset_list(session, command);
    case Action::preset_add:
        return preset_add(session, command);
    case Action::preset_set:
    case Action::preset_remove:
        return preset_change(session, command);
    case Action::preset_goto:
        return preset_goto(session, command);
    case Action::queue:
        return queue(session, command);
    case Action::wait:
        return wait(command);
    case Action::demo:
    case Action::view:
        break;
    }
    return EXIT_FAILED;
}

} // namespace

int run_command(const Command &command)
{
    if (command.action == Action::demo)
        return run_demo(command);
    if (command.action == Action::view) {
        yxptz::view::ViewOptions options;
        options.bind = command.bind;
        options.port = command.port;
        options.channel = command.channel;
        return yxptz::view::run(options);
    }
    catch_interrupts();

    Session session;
    GError *error = nullptr;
    if (!session.start(&error))
        return failed(command, "start-up", error);
    int status = dispatch(session, command);
    if (!session.stop(&error)) {
        if (status == EXIT_OK)
            status = failed(command, "shut-down", error);
        else
            g_clear_error(&error);
    }
    return status;
}

} // namespace yxptz_cli
