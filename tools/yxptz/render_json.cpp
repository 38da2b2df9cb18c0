// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The JSON renderer: one object per command for programs to read.
#include <utility>

#include "decimal.h"
#include "json.h"
#include "record_json.h"
#include "render.h"
#include "table.h"

namespace yxptz
{
namespace
{

// A value that was given; left out otherwise.
void add_given(Json &json, const char *key, YXPTZFixed value)
{
    if (value != YX_PTZ_MOVEMENT_NO_VALUE)
        json.fixed(key, value);
}

void add_preset(Json &json, const PresetRef &preset)
{
    // Only the way the preset was referred to is written, so a reader finds either name or number,
    // not both.
    if (preset.by_name)
        json.string("name", preset.name);
    else
        json.integer("number", preset.number);
}

// A command without a result adds no members, which leaves a failure alone in the object of
// json_of.
void add(Json &, const std::monostate &) {}

void add(Json &json, const InfoResult &r)
{
    json.integer("channels", r.channels).begin_array("channel_info");
    for (const ChannelInfo &info : r.list) {
        json.begin_object().integer("channel", info.channel).boolean("ptz", info.ptz);
        // A channel without PTZ carries its reason in place of capabilities, limits and field of
        // view. Its object has to be closed here, since continue skips the end_object at the
        // bottom of the loop.
        if (!info.ptz) {
            json.string("reason", info.reason).end_object();
            continue;
        }
        json.begin_array("capabilities");
        // Array elements have no key, hence the nullptr.
        for (const std::string &name : info.capabilities)
            json.string(nullptr, name);
        json.end_array();
        json.string("pan_tilt_space", r.unitless ? "unitless" : "degrees");
        json.begin_object("limits");
        // std::pair deduces const char * for each key, so the three pairs have one type and fit in
        // one list although the literals differ in length.
        for (const auto &[key, range] :
             {std::pair{"pan", info.limits.pan}, std::pair{"tilt", info.limits.tilt},
              std::pair{"zoom", info.limits.zoom}})
            json.begin_object(key).fixed("min", range.min).fixed("max", range.max).end_object();
        json.end_object();
        json.begin_object("field_of_view").fixed("horizontal", info.fov.horizontal);
        json.fixed("vertical", info.fov.vertical).end_object();
        json.end_object();
    }
    json.end_array();
}

void add(Json &json, const StatusResult &r)
{
    json.integer("channel", r.channel);
    add_position(json, r.position);
    json.string("pan_tilt_space", r.unitless ? "unitless" : "degrees")
        .string("zoom_space", r.native_zoom ? "native" : "unitless")
        .boolean("moving", r.moving);
}

// Writes the order first and, for the kinds that leave the switch by break, where the wait ended.
// The member "stopped" has two forms: a boolean for a continuous move, an object with time and
// position after a wait.
void add(Json &json, const MoveResult &r)
{
    json.integer("channel", r.channel);
    switch (r.kind) {
    case MoveKind::absolute:
    case MoveKind::relative:
        json.string("move", r.kind == MoveKind::absolute ? "absolute" : "relative");
        add_given(json, "pan", r.move.pan);
        add_given(json, "tilt", r.move.tilt);
        add_given(json, "zoom", r.move.zoom);
        // Speed is written even when it is 0, the camera's own speed, whereas pan, tilt and zoom
        // are left out when they were not given.
        json.fixed("speed", r.move.speed)
            .string("pan_tilt_space", r.move.unitless ? "unitless" : "degrees");
        break;
    case MoveKind::continuous:
        json.string("move", "continuous");
        // The same fields of move hold speeds here, so they get keys of their own and no
        // pan_tilt_space.
        add_given(json, "pan_speed", r.move.pan);
        add_given(json, "tilt_speed", r.move.tilt);
        add_given(json, "zoom_speed", r.move.zoom);
        // A duration of 1500 gives "stopped" true and "duration_ms" 1500; the default of -1 gives
        // "stopped" false and no duration. Zero counts as stopped.
        json.boolean("stopped", r.duration_ms >= 0);
        if (r.duration_ms >= 0)
            json.integer("duration_ms", r.duration_ms);
        // Returns instead of breaking because "stopped" is already in the object as a boolean; the
        // block after the switch would add the key a second time.
        return;
    case MoveKind::home:
        json.string("move", "home").fixed("speed", r.move.speed);
        break;
    case MoveKind::preset:
        // There is no "move" member for a preset; its name or number tells the kind.
        add_preset(json, r.preset);
        json.fixed("speed", r.move.speed);
        break;
    case MoveKind::wait:
        break;
    }
    if (r.stopped) {
        json.begin_object("stopped").integer("elapsed_ms", r.stopped->elapsed_ms);
        add_position(json, r.stopped->at);
        json.end_object();
    }
}

void add(Json &json, const StopResult &r)
{
    json.integer("channel", r.channel).boolean("pan_tilt", r.pan_tilt).boolean("zoom", r.zoom);
}

void add(Json &json, const PresetListResult &r)
{
    json.integer("channel", r.channel);
    // The two forms use different keys, "presets" for objects and "names" for plain strings, so a
    // reader can tell them apart even when the array is empty.
    if (!r.names_only) {
        add_presets(json, "presets", r.presets, true);
        return;
    }
    json.begin_array("names");
    for (const std::string &name : nameable(r.presets))
        json.string(nullptr, name);
    json.end_array();
}

void add(Json &json, const PresetResult &r)
{
    json.integer("channel", r.channel);
    switch (r.change) {
    case PresetChange::added:
        // A new preset shows both number and name, since the camera chose the number; the other
        // changes show only what the command referred to.
        json.integer("number", r.preset.number).string("name", r.preset.name);
        return;
    case PresetChange::set:
    case PresetChange::removed:
        add_preset(json, r.preset);
        json.string("done", r.change == PresetChange::set ? "set" : "removed");
        return;
    }
}

void add(Json &json, const QueueResult &r)
{
    json.integer("channel", r.channel).begin_array("requests");
    for (const QueueAnswer &a : r.answers) {
        json.begin_object().string("request", queue_request_name(a.request));
        // All four values are 32-bit integers, result included, so the answer's gboolean comes out
        // as a number and not as true or false.
        const std::pair<const char *, gint32> values[] = {
            {"result", a.result},
            {"queue_pos", a.place.pos},
            {"time_to_pos_one", a.place.time_to_pos_one},
            {"poll_time", a.place.poll_time}};
        for (const auto &[key, value] : values)
            json.integer(key, value);
        json.end_object();
    }
    json.end_array();
}

void add(Json &json, const ClockResult &r)
{
    json.string("clock", "manual").number("time", format_micros(r.time_us));
    // Tests whether an advance was recorded, not its size: an advance of 0 is still written.
    if (r.advanced_us)
        json.number("advanced", format_micros(*r.advanced_us));
}

void add_failure(Json &json, const Failure &f)
{
    json.begin_object("error").string("operation", f.operation);
    // Both keys are present either way; null tells a failure without a GError from a GError whose
    // code is 0.
    if (f.has_error)
        json.string("domain", f.domain).integer("code", f.code);
    else
        json.null("domain").null("code");
    // An empty message becomes null only without a GError; with one it stays an empty string.
    if (f.message.empty() && !f.has_error)
        json.null("message");
    else
        json.string("message", f.message);
    if (!f.hint.empty())
        json.string("hint", f.hint);
    json.end_object();
}

} // namespace

void json_members(Json &json, const Result &result)
{
    // The overload of add is picked by the type the variant holds, so a new alternative of Result
    // needs its own add or this does not compile.
    std::visit([&json](const auto &r) { add(json, r); }, result);
}

std::string json_of(const Result &result, const std::optional<Failure> &failure)
{
    Json json;
    json.begin_object();
    json_members(json, result);
    // The error shares the object with the result's members, so no result may use the key "error"
    // itself.
    if (failure)
        add_failure(json, *failure);
    json.end_object();
    return json.text();
}

} // namespace yxptz
