// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "api.h"

#include "json.h"
#include "values.h"

namespace yxptz::view
{
namespace
{

// Turns a parsed request body into one camera request and its answer. Each action first reads its
// members into locals and leaves with 400 on the first problem the body noted; then it calls the
// camera with a GError of its own and hands both to outcome(). Steering is what the actions share:
// a continuous move that starts records its client there, and a stop that leaves nothing running
// clears it.
Answer bad_request(const std::string &message)
{
    return error_answer(HTTP_BAD_REQUEST, message);
}

// The camera's answer: ok, with the members that extra adds, or its refusal.
template <typename Extra>
Answer outcome(bool done, const char *operation, const GError *error, Extra extra)
{
    // error is read only on a refusal. extra runs only on success and before the object is closed,
    // so its members land beside "ok".
    if (!done)
        return refused_answer(operation, error);
    Json json;
    json.begin_object().boolean("ok", true);
    extra(json);
    return {HTTP_OK, json.end_object().text()};
}

Answer outcome(bool done, const char *operation, const GError *error)
{
    return outcome(done, operation, error, [](Json &) {});
}

} // namespace

Answer move(Steering &steering, Body &body)
{
    Move request;
    if (!body.only({"pan", "tilt", "zoom", "speed"}) ||
        !body.fixed("pan", PAN_TILT_DEGREES, &request.pan) ||
        !body.fixed("tilt", PAN_TILT_DEGREES, &request.tilt) ||
        !body.fixed("zoom", ZOOM_ABSOLUTE, &request.zoom) ||
        !body.fixed("speed", SPEED, &request.speed))
        return bad_request(body.problem());
    // Absent members pass the readers above, so an empty object or a lone "speed" gets this far.
    // has() is asked rather than the value because 0 is a valid target.
    if (!body.has("pan") && !body.has("tilt") && !body.has("zoom"))
        return bad_request("give at least one of \"pan\", \"tilt\" and \"zoom\"");
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->move(request, &error);
    return outcome(done, "absolute move", error);
}

Answer start_continuous(Steering &steering, Body &body)
{
    // An absent speed stays 0, which leaves that motion out.
    Speeds speeds{0, 0, 0};
    std::string client;
    if (!body.only({"pan", "tilt", "zoom", "client"}) ||
        !body.fixed("pan", CONTINUOUS_SPEED, &speeds.pan) ||
        !body.fixed("tilt", CONTINUOUS_SPEED, &speeds.tilt) ||
        !body.fixed("zoom", CONTINUOUS_SPEED, &speeds.zoom) ||
        !body.string("client", false, &client))
        return bad_request(body.problem());
    // Compared after the rounding to 16.16, so a speed of 0.000001, well under one step of
    // 1/65536, counts as 0 too.
    if (speeds.pan == 0 && speeds.tilt == 0 && speeds.zoom == 0)
        return bad_request("every speed is 0: nothing would move (POST /api/stop stops)");
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->start_continuous(speeds, &error);
    // Only a move the camera took changes the owner: after a refusal the earlier client keeps it.
    // A request without "client" leaves the owner empty.
    if (done)
        steering.continuous_owner = client;
    return outcome(done, "continuous move", error);
}

Answer stop(Steering &steering, Body &body)
{
    // An empty object stops everything; {"zoom": false} stops pan and tilt only.
    bool pan_tilt = true;
    bool zoom = true;
    if (!body.only({"pan_tilt", "zoom"}) || !body.boolean("pan_tilt", &pan_tilt) ||
        !body.boolean("zoom", &zoom))
        return bad_request(body.problem());
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->stop_continuous(pan_tilt, zoom, &error);
    // A partial stop may leave a motion running: with pan and zoom both moving, stopping zoom
    // alone keeps the owner.
    if (done && !steering.camera->continuous_running())
        steering.continuous_owner.clear();
    return outcome(done, "stop", error);
}

Answer home(Steering &steering, Body &body)
{
    YXPTZFixed speed = 0;
    if (!body.only({"speed"}) || !body.fixed("speed", SPEED, &speed))
        return bad_request(body.problem());
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->home(speed, &error);
    return outcome(done, "home", error);
}

Answer add_preset(Steering &steering, Body &body)
{
    std::string name;
    if (!body.only({"name"}) || !body.string("name", true, &name))
        return bad_request(body.problem());
    std::string refused;
    // string() only makes sure that the member is there and is a string; the length and character
    // rules are applied here, with a message of their own.
    if (!read_preset_name(name, &refused))
        return bad_request(refused);
    gint32 number = 0;
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->add_preset(name, &number, &error);
    // The lambda runs inside outcome(), while number is still in scope, and not on a refusal, so
    // the initial 0 is not sent then.
    return outcome(done, "preset add", error, [&](Json &json) { json.integer("number", number); });
}

Answer goto_preset(Steering &steering, Body &body)
{
    gint64 number = 0;
    YXPTZFixed speed = 0;
    // The upper bound keeps the cast to gint32 below exact: 2147483648 is answered with 400
    // instead of wrapping to a negative number.
    if (!body.only({"number", "speed"}) || !body.whole("number", 1, G_MAXINT32, &number) ||
        !body.fixed("speed", SPEED, &speed))
        return bad_request(body.problem());
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->goto_preset(static_cast<gint32>(number), speed, &error);
    return outcome(done, "preset goto", error);
}

Answer remove_preset(Steering &steering, Body &body)
{
    gint64 number = 0;
    if (!body.only({"number"}) || !body.whole("number", 1, G_MAXINT32, &number))
        return bad_request(body.problem());
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->remove_preset(static_cast<gint32>(number), &error);
    return outcome(done, "preset remove", error);
}

Answer control(Steering &steering, Body &body)
{
    std::string word;
    if (!body.only({"request"}) || !body.string("request", true, &word))
        return bad_request(body.problem());
    if (word != "request" && word != "drop")
        return bad_request("\"request\" is \"request\" or \"drop\"");
    // Only two words get past the check above, so false means "drop".
    const bool request = word == "request";
    g_autoptr(GError) error = nullptr;
    const bool done = steering.camera->control(
        request ? YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL : YX_PTZ_CONTROL_QUEUE_DROP_CONTROL, &error);
    return outcome(done, request ? "queue request" : "queue drop", error);
}

} // namespace yxptz::view
