// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz demo: one pass through every family of the library, narrated.

#include <algorithm>
#include <cstring>
#include <string>

#include "commands.h"
#include "decimal.h"
#include "fixed.h"
#include "interrupt.h"
#include "library.h"
#include "output.h"
#include "record_json.h"
#include "wait.h"

namespace yxptz
{
namespace
{

// Also the mark by which a later run finds and removes a leftover, so a preset stored under an
// earlier value of this name would no longer be cleared.
constexpr const char *DEMO_PRESET = "yxptz demo";
// One half in 16.16, used both as a speed and as a zoom position.
constexpr YXPTZFixed HALF = FIXED_ONE / 2;
constexpr YXPTZFixed DEMO_SPEED = HALF;

// Brings a wanted value to the nearest end of the camera's range: 45 degrees with a range of -30
// to 30 becomes 30.
YXPTZFixed clamp(YXPTZFixed value, Range range)
{
    return std::max(range.min, std::min(value, range.max));
}

// The tour on one channel; the transcript goes to the output.
class Demo
{
  public:
    // Keeps references to session and out, so both must outlive the object; the channel is copied.
    Demo(const Session &session, const Command &command, Output &out)
        : session_(session), channel_(command.channel), out_(out)
    {
    }

    gint channel() const { return channel_; }
    const Session &session() const { return session_; }
    Output &out() { return out_; }

    // Waits for the camera to come to rest, showing the progress; adds the
    // end position to the step. EXIT_OK or the failure's status.
    int settle(const Target *target, Position *final, const char *verb = "reached",
               const char *key = "reached")
    {
        WaitOptions options;
        options.interval_ms = 100;
        WaitDisplay display;
        display.prefix = "   ";
        display.plain_every_ms = 500;
        // Null when the end position is not known beforehand, as after going home or stopping a
        // continuous pan.
        display.target = target;
        WaitProgress last;
        const int waited = show_wait(session_, channel_, options, display, "demo", out_, &last);
        // On failure *final keeps its former value and nothing is added to the step.
        if (waited != EXIT_OK)
            return waited;
        *final = last.at;
        out_.note(std::string(verb) + " " + describe_position(*final) + " after " +
                  format_seconds(last.elapsed_ms) + " s");
        // The key names the object in the step's data, so a step that settles twice must pass two
        // different keys, as the preset step does with "moved_away" and "reached".
        Json &data = out_.step_data();
        data.begin_object(key).integer("elapsed_ms", last.elapsed_ms);
        add_position(data, *final);
        data.end_object();
        return EXIT_OK;
    }

    // Starts the move and then blocks in settle() until the camera rests, with the wanted position
    // as the target shown. *final gets the position reached, which need not equal the one asked
    // for.
    int absolute_move(const Target &to, Position *final, const char *key = "reached")
    {
        g_autoptr(GError) error = nullptr;
        if (!session_.move_absolute(channel_, Move{to.pan, to.tilt, to.zoom, DEMO_SPEED, false},
                                    &error))
            return out_.fail("absolute move", error);
        return settle(&to, final, "reached", key);
    }

  private:
    const Session &session_;
    gint channel_;
    Output &out_;
};

// Refers to the preset by its name, so going to it and removing it do not depend on the number
// add_preset() gives.
PresetRef demo_preset()
{
    return PresetRef{true, 0, DEMO_PRESET};
}

// Removes a preset left over by an earlier demo, so that the name is free.
bool clear_demo_preset(const Session &session, gint channel, bool *removed, GError **error)
{
    // *removed is written only once the list has been read, and before the removal is tried; it
    // may be true although the function returns false, so callers check the return value first.
    std::vector<PresetEntry> presets;
    if (!session.presets(channel, &presets, error))
        return false;
    *removed = std::any_of(presets.begin(), presets.end(),
                           [](const PresetEntry &preset) { return preset.name == DEMO_PRESET; });
    return !*removed || session.remove_preset(channel, demo_preset(), error);
}

// Runs the steps in a fixed order, each building on the camera's state after the one before;
// position carries the last resting place along. The first failure returns its status at once,
// leaving the open step without end_step(), which is also why one GError can serve all the calls:
// none is made after it has been set.
int tour(Demo &demo, Session &session)
{
    const gint channel = demo.channel();
    Output &out = demo.out();
    g_autoptr(GError) error = nullptr;
    Status status;

    out.begin_step("Start-up", "start-up");
    const gint channels = session.channel_count(&error);
    if (channels < 0)
        return out.fail("channel count", error);
    out.note(std::string(START_CALL) +
             ": the library is started and the application's group registered");
    out.note("video channels: " + std::to_string(channels));
    out.step_data().integer("channels", channels);
    out.end_step();

    const std::string of_channel = " of channel " + std::to_string(channel);
    out.begin_step("Capabilities" + of_channel, "capabilities");
    std::vector<std::string> capabilities;
    Limits range;
    FieldOfView fov;
    if (!session.capabilities(channel, &capabilities, &error))
        return out.fail("capabilities" + of_channel, error);
    if (!session.limits(channel, false, &range, &error))
        return out.fail("limits" + of_channel, error);
    if (!session.field_of_view(channel, &fov, &error))
        return out.fail("field of view" + of_channel, error);
    std::string moves;
    out.step_data().integer("channel", channel).begin_array("capabilities");
    for (const std::string &name : capabilities) {
        out.step_data().string(nullptr, name);
        // Cuts the 12 characters of the prefix for the text, while the step data keeps the full
        // name. Each name must be at least that long, since substr() throws when the start lies
        // past the end.
        moves += (moves.empty() ? "" : " ") + name.substr(std::strlen("YX_PTZ_MOVE_"));
    }
    out.step_data().end_array();
    if (!session.status(channel, false, false, &status, &error))
        return out.fail("status", error);
    Position position = status.position;
    out.note("moves          " + moves);
    out.note("pan            " + format_fixed(range.pan.min) + " to " +
             format_fixed(range.pan.max) + " degrees");
    out.note("tilt           " + format_fixed(range.tilt.min) + " to " +
             format_fixed(range.tilt.max) + " degrees");
    out.note("zoom           " + format_fixed(range.zoom.min) + " to " +
             format_fixed(range.zoom.max) + " (unit-less)");
    out.note("field of view  " + format_fixed(fov.horizontal, 2) + " x " +
             format_fixed(fov.vertical, 2) + " degrees");
    out.note("position       " + describe_position(position));
    out.step_data()
        .begin_object("field_of_view")
        .fixed("horizontal", fov.horizontal)
        .fixed("vertical", fov.vertical)
        .end_object();
    out.end_step();

    Target first;
    // The wanted 45 degrees, -10 degrees and 0.5 are held to the limits read above, so a camera
    // with a smaller range still gets a move it can make, and the step's title shows the values
    // really sent.
    first.pan = clamp(fixed_from_int(45), range.pan);
    first.tilt = clamp(fixed_from_int(-10), range.tilt);
    first.zoom = clamp(HALF, range.zoom);
    out.begin_step("Absolute move to " +
                       describe_position(Position{first.pan, first.tilt, first.zoom}) +
                       " at speed 0.5",
                   "absolute move");
    int result = demo.absolute_move(first, &position);
    if (result != EXIT_OK)
        return result;
    out.end_step();

    out.begin_step("A preset stored and reached again", "preset");
    bool removed = false;
    if (!clear_demo_preset(session, channel, &removed, &error))
        return out.fail("preset clean-up", error);
    if (removed)
        out.note("removed the preset '" + std::string(DEMO_PRESET) + "' of an earlier demo");
    gint32 number = 0;
    // A return between here and the removal near the end leaves the preset on the camera;
    // clear_demo_preset() takes it away on the next run.
    if (!session.add_preset(channel, DEMO_PRESET, &number, &error))
        return out.fail("preset add", error);
    // A copy, because the move away overwrites position; it becomes the target of the way back.
    const Position stored = position;
    out.note("stored the position as preset " + std::to_string(number) + " '" + DEMO_PRESET + "'");
    out.step_data().integer("number", number).string("name", DEMO_PRESET);
    Target away;
    away.pan = clamp(fixed_from_int(-60), range.pan);
    away.tilt = clamp(0, range.tilt);
    // 0x1999 is 6553 / 65536, just under 0.1.
    away.zoom = clamp(0x1999, range.zoom);
    out.note("moving away to " + describe_position(Position{away.pan, away.tilt, away.zoom}));
    result = demo.absolute_move(away, &position, "moved_away");
    if (result != EXIT_OK)
        return result;
    out.note("going to the preset '" + std::string(DEMO_PRESET) + "'");
    if (!session.go_to_preset(channel, demo_preset(), DEMO_SPEED, &error))
        return out.fail("preset goto", error);
    // The target is the resting place at which the preset was stored, not the values first asked
    // for, since the two can differ.
    const Target back{stored.pan, stored.tilt, stored.zoom};
    result = demo.settle(&back, &position);
    if (result != EXIT_OK)
        return result;
    out.end_step();

    out.begin_step("Home", "home");
    if (!session.go_home(channel, DEMO_SPEED, &error))
        return out.fail("home", error);
    // No target here: the home position is not known to the tour, so only coming to rest counts.
    result = demo.settle(nullptr, &position);
    if (result != EXIT_OK)
        return result;
    out.end_step();

    // Towards the side with more room.
    const bool rightwards = static_cast<gint64>(position.pan) * 2 <=
                            static_cast<gint64>(range.pan.min) + static_cast<gint64>(range.pan.max);
    // A pan at or below the middle of the range gives the positive speed. With limits of -100 to
    // 100 and a pan of 20, twice the pan is 40, above the sum 0, so the speed is -0.5. The 64-bit
    // sums keep the doubling from overflowing.
    const YXPTZFixed pan_speed = rightwards ? HALF : -HALF;
    out.begin_step("Continuous pan at speed " + format_fixed(pan_speed) +
                       ", stopped after a second",
                   "continuous move");
    // Kept to work out the distance panned, as settle() overwrites position.
    const Position before = position;
    if (!session.move_continuous(
            channel, Speeds{pan_speed, YX_PTZ_MOVEMENT_NO_VALUE, YX_PTZ_MOVEMENT_NO_VALUE}, &error))
        return out.fail("continuous move", error);
    // An interruption is only remembered here, because the stop must be sent first; returning at
    // once would leave the camera panning.
    const bool slept = pause_ms(1000);
    if (!session.stop_continuous(channel, true, false, &error))
        return out.fail("stop", error);
    // Checked after the stop, so a failed stop is reported rather than the interruption.
    if (!slept)
        return out.fail("demo", "interrupted", EXIT_INTERRUPTED);
    out.note("stopped after one second");
    // The stop need not mean rest yet, so the end position is read only after the wait; the
    // distance below includes any run-out.
    result = demo.settle(nullptr, &position, "at rest at", "at_rest");
    if (result != EXIT_OK)
        return result;
    // Negative after a pan at the negative speed. The note rounds to two decimals, the step data
    // gets the unrounded difference.
    out.note("panned by " + format_fixed(position.pan - before.pan, 2) + " degrees");
    out.step_data().fixed("panned_by", position.pan - before.pan);
    out.end_step();

    out.begin_step("Presets" + of_channel, "preset list");
    PresetListResult list;
    list.channel = channel;
    // Listed before the removal, so that the demo's own preset can appear in the result.
    if (!session.presets(channel, &list.presets, &error))
        return out.fail("preset list", error);
    out.step_result(list);
    if (!session.remove_preset(channel, demo_preset(), &error))
        return out.fail("preset remove", error);
    out.note("removed the preset '" + std::string(DEMO_PRESET) + "' again");
    out.end_step();

    out.begin_step("Shut-down", "shut-down");
    // Stopped as a step of the tour so that a failed shut-down gives a failure status; the session
    // is not used after this.
    if (!session.stop(&error))
        return out.fail("shut-down", error);
    out.note(std::string(STOP_CALL) + ": the group is removed and the library is shut down");
    out.end_step();
    return EXIT_OK;
}

} // namespace

// The heading comes before any step, and the exit status is whatever the tour returns.
int demo(Session &session, const Command &command, Output &out)
{
    out.heading("yxptz demo on channel " + std::to_string(command.channel));
    Demo tour_demo(session, command, out);
    return tour(tour_demo, session);
}

} // namespace yxptz
