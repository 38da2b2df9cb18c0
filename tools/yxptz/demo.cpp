// yxptz demo: one pass through every family of the library, narrated.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "decimal.h"
#include "json.h"
#include "ops.h"

namespace yxptz
{
namespace
{

constexpr const char *DEMO_PRESET = "yxptz demo";
constexpr YXPTZFixed HALF = 0x8000;
constexpr YXPTZFixed DEMO_SPEED = HALF;

YXPTZFixed clamp(YXPTZFixed value, YXPTZFixed low, YXPTZFixed high)
{
    return std::max(low, std::min(value, high));
}

// The transcript: numbered steps with indented lines, or with --json one
// object per step.
class Demo
{
  public:
    Demo(const Command &command, Output &out) : command_(command), out_(out) {}

    gint channel() const { return command_.channel; }
    bool json() const { return command_.json; }

    void step(const std::string &title, const char *key)
    {
        ++number_;
        json_ = Json();
        json_.begin_object().string("step", key);
        if (!json())
            std::printf("%d. %s\n", number_, title.c_str());
    }
    void line(const std::string &text)
    {
        if (!json())
            std::printf("   %s\n", text.c_str());
    }
    Json &data() { return json_; }
    void end_step()
    {
        json_.end_object();
        if (json())
            std::printf("%s\n", json_.text().c_str());
        std::fflush(stdout);
    }

    // Reports a failed call and returns EXIT_FAILED.
    int fail(const std::string &operation, const GError *error)
    {
        return out_.fail(operation, error);
    }
    int fail(const std::string &operation, const std::string &message, int status)
    {
        return out_.fail(operation, message, status);
    }

    // Waits for the camera to come to rest, showing the progress; adds the
    // end position to the step. EXIT_OK or the failure's status.
    int settle(const Target *target, Position *final, const char *verb = "reached",
               const char *key = "reached")
    {
        WaitOptions options;
        options.show = !json();
        options.target = target;
        options.prefix = "   ";
        options.interval_ms = 100;
        options.plain_every_ms = 500;
        gint64 elapsed_ms = 0;
        g_autoptr(GError) error = nullptr;
        switch (wait_until_still(channel(), options, final, &elapsed_ms, &error)) {
        case WaitEnd::failed:
            return fail("wait", error);
        case WaitEnd::timed_out:
            return fail("wait", "the camera is still moving after 60 s", EXIT_FAILED);
        case WaitEnd::interrupted:
            return fail("demo", "interrupted", EXIT_INTERRUPTED);
        case WaitEnd::stopped:
            break;
        }
        line(std::string(verb) + " " + describe_position(*final) + " after " +
             format_seconds(elapsed_ms) + " s");
        data().begin_object(key).integer("elapsed_ms", elapsed_ms);
        data().fixed("pan", final->pan).fixed("tilt", final->tilt).fixed("zoom", final->zoom);
        data().end_object();
        return EXIT_OK;
    }

  private:
    const Command &command_;
    Output &out_;
    int number_ = 0;
    Json json_;
};

// Removes a preset left over by an earlier demo, so that the name is free.
bool clear_demo_preset(const Session &session, gint channel, bool *removed, GError **error)
{
    std::vector<PresetEntry> presets;
    if (!query_presets(session, channel, &presets, error))
        return false;
    bool found = false;
    for (const PresetEntry &preset : presets)
        found = found || preset.name == DEMO_PRESET;
    *removed = found;
    return !found ||
           yx_ptz_preset_handler_remove_preset_name(session.group(), channel, DEMO_PRESET, error);
}

int absolute_move(Demo &demo, const Session &session, const Target &to, Position *final,
                  const char *key = "reached")
{
    g_autoptr(GError) error = nullptr;
    if (!move_to(session, demo.channel(), false, false, to.pan, to.tilt, to.zoom, DEMO_SPEED,
                 &error))
        return demo.fail("absolute move", error);
    return demo.settle(&to, final, "reached", key);
}

int tour(Demo &demo, Session &session)
{
    const gint channel = demo.channel();
    g_autoptr(GError) error = nullptr;
    Position position;

    demo.step("Start-up", "start-up");
    const gint channels = yx_ptz_get_num_video_channels(&error);
    if (channels < 0)
        return demo.fail("channel count", error);
    demo.line("yx_ptz_create: the library is started and the application's group registered");
    demo.line("video channels: " + std::to_string(channels));
    demo.data().integer("channels", channels);
    demo.end_step();

    demo.step("Capabilities of channel " + std::to_string(channel), "capabilities");
    ChannelInfo info;
    std::string operation;
    if (!channel_info(channel, false, &info, &operation, &error))
        return demo.fail(operation, error);
    std::string moves;
    demo.data().integer("channel", channel).begin_array("capabilities");
    for (const std::string &name : info.capabilities) {
        demo.data().string(nullptr, name);
        moves += (moves.empty() ? "" : " ") + name.substr(std::strlen("YX_PTZ_MOVE_"));
    }
    demo.data().end_array();
    const YXPTZLimits range = info.limits;
    const YXPTZFixed h_fov = info.h_fov;
    const YXPTZFixed v_fov = info.v_fov;
    if (!read_position(channel, false, false, &position, &error))
        return demo.fail("status", error);
    demo.line("moves          " + moves);
    demo.line("pan            " + format_fixed(range.min_pan) + " to " +
              format_fixed(range.max_pan) + " degrees");
    demo.line("tilt           " + format_fixed(range.min_tilt) + " to " +
              format_fixed(range.max_tilt) + " degrees");
    demo.line("zoom           " + format_fixed(range.min_zoom) + " to " +
              format_fixed(range.max_zoom) + " (unit-less)");
    demo.line("field of view  " + format_fixed(h_fov, 2) + " x " + format_fixed(v_fov, 2) +
              " degrees");
    demo.line("position       " + describe_position(position));
    demo.data()
        .begin_object("field_of_view")
        .fixed("horizontal", h_fov)
        .fixed("vertical", v_fov)
        .end_object();
    demo.end_step();

    Target first;
    first.pan = clamp(whole(45), range.min_pan, range.max_pan);
    first.tilt = clamp(whole(-10), range.min_tilt, range.max_tilt);
    first.zoom = clamp(HALF, range.min_zoom, range.max_zoom);
    demo.step("Absolute move to " + describe_position(Position{first.pan, first.tilt, first.zoom}) +
                  " at speed 0.5",
              "absolute move");
    int status = absolute_move(demo, session, first, &position);
    if (status != EXIT_OK)
        return status;
    demo.end_step();

    demo.step("A preset stored and reached again", "preset");
    bool removed = false;
    if (!clear_demo_preset(session, channel, &removed, &error))
        return demo.fail("preset clean-up", error);
    if (removed)
        demo.line("removed the preset '" + std::string(DEMO_PRESET) + "' of an earlier demo");
    gint32 number = 0;
    if (!yx_ptz_preset_handler_create_preset_name(session.group(), channel, DEMO_PRESET, &number,
                                                  &error))
        return demo.fail("preset add", error);
    const Position stored = position;
    demo.line("stored the position as preset " + std::to_string(number) + " '" + DEMO_PRESET + "'");
    demo.data().integer("number", number).string("name", DEMO_PRESET);
    Target away;
    away.pan = clamp(whole(-60), range.min_pan, range.max_pan);
    away.tilt = clamp(0, range.min_tilt, range.max_tilt);
    away.zoom = clamp(0x1999, range.min_zoom, range.max_zoom);
    demo.line("moving away to " + describe_position(Position{away.pan, away.tilt, away.zoom}));
    status = absolute_move(demo, session, away, &position, "moved_away");
    if (status != EXIT_OK)
        return status;
    demo.line("going to the preset '" + std::string(DEMO_PRESET) + "'");
    if (!yx_ptz_preset_handler_goto_preset_name(session.group(), channel, DEMO_PRESET, DEMO_SPEED,
                                                YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr,
                                                nullptr, &error))
        return demo.fail("preset goto", error);
    const Target back{stored.pan, stored.tilt, stored.zoom};
    status = demo.settle(&back, &position);
    if (status != EXIT_OK)
        return status;
    demo.end_step();

    demo.step("Home", "home");
    if (!yx_ptz_preset_handler_goto_home(session.group(), channel, DEMO_SPEED,
                                         YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr, nullptr,
                                         &error))
        return demo.fail("home", error);
    status = demo.settle(nullptr, &position);
    if (status != EXIT_OK)
        return status;
    demo.end_step();

    // Towards the side with more room.
    const bool rightwards = static_cast<gint64>(position.pan) * 2 <=
                            static_cast<gint64>(range.min_pan) + static_cast<gint64>(range.max_pan);
    const YXPTZFixed pan_speed = rightwards ? HALF : -HALF;
    demo.step("Continuous pan at speed " + format_fixed(pan_speed) + ", stopped after a second",
              "continuous move");
    const Position before = position;
    if (!move_continuously(session, channel, pan_speed, YX_PTZ_MOVEMENT_NO_VALUE,
                           YX_PTZ_MOVEMENT_NO_VALUE, &error))
        return demo.fail("continuous move", error);
    const bool slept = pause_ms(1000);
    if (!yx_ptz_movement_handler_continuous_stop(session.group(), channel, TRUE, FALSE, 0, nullptr,
                                                 nullptr, &error))
        return demo.fail("stop", error);
    if (!slept)
        return demo.fail("demo", "interrupted", EXIT_INTERRUPTED);
    demo.line("stopped after one second");
    status = demo.settle(nullptr, &position, "at rest at", "at_rest");
    if (status != EXIT_OK)
        return status;
    demo.line("panned by " + format_fixed(position.pan - before.pan, 2) + " degrees");
    demo.data().fixed("panned_by", position.pan - before.pan);
    demo.end_step();

    demo.step("Presets of channel " + std::to_string(channel), "preset list");
    PresetListResult list;
    list.channel = channel;
    if (!query_presets(session, channel, &list.presets, &error))
        return demo.fail("preset list", error);
    g_auto(GStrv) lines = g_strsplit(text_done(list).c_str(), "\n", -1);
    for (gchar **text = lines; *text && **text; ++text)
        demo.line(*text);
    json_members(demo.data(), list);
    if (!yx_ptz_preset_handler_remove_preset_name(session.group(), channel, DEMO_PRESET, &error))
        return demo.fail("preset remove", error);
    demo.line("removed the preset '" + std::string(DEMO_PRESET) + "' again");
    demo.end_step();

    demo.step("Shut-down", "shut-down");
    if (!session.stop(&error))
        return demo.fail("shut-down", error);
    demo.line("yx_ptz_destroy: the group is removed and the library is shut down");
    demo.end_step();
    return EXIT_OK;
}

} // namespace

int demo(Session &session, const Command &command, Output &out)
{
    if (!command.json)
        std::printf("yxptz demo on channel %d\n\n", command.channel);
    Demo tour_demo(command, out);
    return tour(tour_demo, session);
}

} // namespace yxptz
