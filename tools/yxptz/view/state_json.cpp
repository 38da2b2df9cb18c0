// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "state_json.h"

#include "decimal.h"
#include "json.h"
#include "record_json.h"

namespace yxptz::view
{
namespace
{

// The words of AxisMotion, in its order.
constexpr const char *MOTION_WORDS[] = {"still", "target", "continuous", "moving"};

// The enum's value indexes the table directly, so it must lie between 0 and 3; a value added to
// AxisMotion needs its word at the same place in MOTION_WORDS.
const char *motion_word(AxisMotion motion)
{
    return MOTION_WORDS[static_cast<std::size_t>(motion)];
}

// A range becomes an array of two elements, min first and max second. Array elements have no
// names, hence the null keys.
void write_range(Json &json, const char *key, const Range &range)
{
    json.begin_array(key).fixed(nullptr, range.min).fixed(nullptr, range.max).end_array();
}

// An empty holder is written as null rather than as an empty string; the key is present in both
// cases.
void write_control(Json &json, const Control &control)
{
    json.begin_object("control").boolean("queued", control.queued);
    json.integer("pos", control.place.pos)
        .integer("time_to_pos_one", control.place.time_to_pos_one)
        .integer("poll_time", control.place.poll_time);
    if (control.holder.empty())
        json.null("holder");
    else
        json.string("holder", control.holder);
    json.boolean("holder_is_view", control.holder_is_view).end_object();
}

} // namespace

// The object has two forms. Both start with the channel, group, limits and camera_time; without a
// position only error follows, otherwise the position, its texts, the axes, field of view, presets
// and control do.
std::string state_json(const ViewState &state)
{
    Json json;
    json.begin_object().integer("channel", state.channel).string("group", state.group);
    json.begin_object("limits");
    write_range(json, "pan", state.limits.pan);
    write_range(json, "tilt", state.limits.tilt);
    write_range(json, "zoom", state.limits.zoom);
    json.end_object();
    // Seconds with six decimals on a manual clock; null on a real one.
    if (state.manual_clock_us)
        json.number("camera_time", format_micros(*state.manual_clock_us));
    else
        json.null("camera_time");
    // The short form writes error even when it is empty, and leaves out the position and all that
    // would follow it, the control part included.
    if (!state.has_position)
        return json.string("error", state.error).end_object().text();

    const Position &p = state.position;
    add_position(json, p);
    json.begin_object("text")
        .string("pan", format_fixed(p.pan))
        .string("tilt", format_fixed(p.tilt))
        .string("zoom", format_fixed(p.zoom))
        .end_object();
    // What the page's readouts show: degrees to two decimals, zoom to three.
    json.begin_object("readout")
        .string("pan", format_fixed(p.pan, 2))
        .string("tilt", format_fixed(p.tilt, 2))
        .string("zoom", format_fixed(p.zoom, 3))
        .end_object();
    json.begin_object("axes")
        .string("pan", motion_word(state.pan))
        .string("tilt", motion_word(state.tilt))
        .string("zoom", motion_word(state.zoom))
        .end_object();
    json.boolean("moving", state.moving);
    json.begin_object("fov").fixed("h", state.fov.horizontal).fixed("v", state.fov.vertical);
    json.end_object();
    // Beside a position, error is present only when it has text, so a reader must accept that the
    // key is missing.
    if (!state.error.empty())
        json.string("error", state.error);
    add_presets(json, "presets", state.presets, false);
    write_control(json, state.control);
    return json.end_object().text();
}

} // namespace yxptz::view
