#include "camera.h"

#include <cmath>
#include <cstring>

#include "decimal.h"
#include "json.h"
#include "yxpackage.h"
#include "zelmar.h"

namespace yxptz::view
{
namespace
{

using yxptz::format_fixed;
using yxptz::Json;

// The motion words of the status: at rest, toward a target, continuous.
enum AxisMotion : guint32 { AXIS_STILL = 0, AXIS_TARGET = 1, AXIS_CONTINUOUS = 2 };

const char *axis_word(guint32 aux, bool changed)
{
    switch (aux) {
    case AXIS_STILL:
        return changed ? "target" : "still";
    case AXIS_TARGET:
        return "target";
    case AXIS_CONTINUOUS:
        return "continuous";
    default:
        // A camera whose status words mean something else: judge by the
        // position alone.
        return changed ? "moving" : "still";
    }
}

void write_presets(Json *json, GList *presets)
{
    json->begin_array("presets");
    for (GList *item = presets; item; item = item->next) {
        const auto *preset = static_cast<const ZelmarPreset *>(item->data);
        json->begin_object()
            .integer("number", preset->number)
            .string("name", std::string(preset->name, strnlen(preset->name, sizeof preset->name)))
            .real("pan", preset->pan)
            .real("tilt", preset->tilt)
            .end_object();
    }
    json->end_array();
}

} // namespace

bool to_fixed(double value, double min, double max, YXPTZFixed *out)
{
    if (!std::isfinite(value) || value < min || value > max)
        return false;
    *out = static_cast<YXPTZFixed>(std::lround(value * 65536.0));
    return true;
}

std::string holder_in_message(const char *message)
{
    static constexpr const char *lead = "controlled by user group \u201c";
    static constexpr const char *close = "\u201d";
    if (!message)
        return {};
    const char *start = std::strstr(message, lead);
    if (!start)
        return {};
    start += std::strlen(lead);
    const char *end = std::strstr(start, close);
    return end ? std::string(start, end) : std::string();
}

Camera::~Camera()
{
    if (started_)
        stop(nullptr);
}

bool Camera::start(gint channel, GError **error)
{
    channel_ = channel;
    if (!yx_ptz_create(error))
        return false;
    started_ = true;
    group_ = yx_ptz_control_queue_get_app_group_instance(error);
    if (!group_)
        return false;
    gchar *name = nullptr;
    group_name_ = yx_package_get("APPNAME", &name) ? name : "";

    YXPTZLimits *limits = nullptr;
    if (!yx_ptz_movement_handler_get_ptz_limits(channel_, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
                                                YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &limits, error))
        return false;
    limits_ = *limits;
    g_free(limits);
    return true;
}

bool Camera::stop(GError **error)
{
    if (!started_)
        return true;
    if (continuous_running())
        stop_continuous(continuous_pan_tilt_, continuous_zoom_, nullptr);
    started_ = false;
    group_ = nullptr;
    return yx_ptz_destroy(error);
}

bool Camera::note(bool ok, GError **error)
{
    if (ok) {
        holder_.clear();
        return true;
    }
    if (error && *error) {
        const std::string holder = holder_in_message((*error)->message);
        if (!holder.empty())
            holder_ = holder;
    }
    return false;
}

void Camera::write_control(yxptz::Json *json)
{
    gint32 pos = 0;
    gint32 time_to_pos_one = -1;
    gint32 poll_time = -1;
    if (queued_) {
        // Renews the place when half of the poll time is gone; a query in
        // between, so that the state file is written only as often as the
        // queue needs.
        GError *error = nullptr;
        const bool queried =
            yx_ptz_control_queue_request(group_, channel_, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION,
                                         &pos, &time_to_pos_one, &poll_time, &error);
        g_clear_error(&error);
        if (queried && pos > 0 && full_poll_time_ > 0 && poll_time <= full_poll_time_ / 2)
            yx_ptz_control_queue_request(group_, channel_, YX_PTZ_CONTROL_QUEUE_POLL, &pos,
                                         &time_to_pos_one, &poll_time, nullptr);
        if (!queried || pos <= 0) {
            queued_ = false;
            pos = 0;
            time_to_pos_one = -1;
            poll_time = -1;
        }
    }
    json->begin_object("control").boolean("queued", queued_).integer("pos", pos);
    json->integer("time_to_pos_one", time_to_pos_one).integer("poll_time", poll_time);
    if (pos == 1)
        json->string("holder", group_name_).boolean("holder_is_view", true);
    else if (!holder_.empty())
        json->string("holder", holder_).boolean("holder_is_view", false);
    else
        json->null("holder").boolean("holder_is_view", false);
    json->end_object();
}

std::string Camera::poll()
{
    Json json;
    json.begin_object().integer("channel", channel_).string("group", group_name_);
    json.begin_object("limits");
    json.begin_array("pan").fixed(nullptr, limits_.min_pan).fixed(nullptr, limits_.max_pan);
    json.end_array();
    json.begin_array("tilt").fixed(nullptr, limits_.min_tilt).fixed(nullptr, limits_.max_tilt);
    json.end_array();
    json.begin_array("zoom").fixed(nullptr, limits_.min_zoom).fixed(nullptr, limits_.max_zoom);
    json.end_array().end_object();

    GError *error = nullptr;
    YXPTZStatus *status = nullptr;
    gboolean moving = FALSE;
    YXPTZFixed h_fov = 0;
    YXPTZFixed v_fov = 0;
    if (!yx_ptz_movement_handler_get_ptz_status(channel_, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
                                                YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status, &error) ||
        !yx_ptz_movement_handler_is_ptz_moving(channel_, &moving, &error) ||
        !yx_ptz_movement_handler_get_fov(channel_, &h_fov, &v_fov, &error)) {
        json.string("error",
                    error && error->message ? error->message : "the camera gave no status");
        g_clear_error(&error);
        g_free(status);
        return json.end_object().text();
    }

    const bool first = !have_last_;
    auto changed = [&](YXPTZFixed now, YXPTZFixed before) { return !first && now != before; };
    json.fixed("pan", status->pan).fixed("tilt", status->tilt).fixed("zoom", status->zoom);
    json.begin_object("text")
        .string("pan", format_fixed(status->pan))
        .string("tilt", format_fixed(status->tilt))
        .string("zoom", format_fixed(status->zoom))
        .end_object();
    json.begin_object("axes")
        .string("pan", axis_word(status->pan_aux, changed(status->pan, last_.pan)))
        .string("tilt", axis_word(status->tilt_aux, changed(status->tilt, last_.tilt)))
        .string("zoom", axis_word(status->zoom_aux, changed(status->zoom, last_.zoom)))
        .end_object();
    json.boolean("moving", moving);
    json.begin_object("fov").fixed("h", h_fov).fixed("v", v_fov).end_object();

    // A continuous motion that ended without the view (a limit, another
    // application) is no longer the view's to stop.
    if (status->pan_aux != AXIS_CONTINUOUS && status->tilt_aux != AXIS_CONTINUOUS &&
        status->pan_aux <= AXIS_CONTINUOUS && status->tilt_aux <= AXIS_CONTINUOUS)
        continuous_pan_tilt_ = false;
    if (status->zoom_aux != AXIS_CONTINUOUS && status->zoom_aux <= AXIS_CONTINUOUS)
        continuous_zoom_ = false;
    last_ = *status;
    have_last_ = true;
    g_free(status);

    GList *presets = yx_ptz_preset_handler_query_presets(group_, channel_, 0, &error);
    if (error) {
        json.string("error", error->message);
        g_clear_error(&error);
    }
    write_presets(&json, presets);
    g_list_free_full(presets, g_free);

    write_control(&json);
    return json.end_object().text();
}

bool Camera::move(const MoveRequest &request, GError **error)
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_absolute_movement_create(error);
    return note(movement &&
                    yx_ptz_movement_handler_set_absolute_spaces(
                        YX_PTZ_MOVEMENT_PAN_TILT_DEGREE, YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                        YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
                    yx_ptz_absolute_movement_set_pan_tilt_zoom(movement, request.pan, request.tilt,
                                                               request.speed, request.zoom,
                                                               YX_PTZ_MOVEMENT_NO_VALUE, error) &&
                    yx_ptz_movement_handler_absolute_move(group_, channel_, movement, 0, nullptr,
                                                          nullptr, error),
                error);
}

bool Camera::start_continuous(YXPTZFixed pan, YXPTZFixed tilt, YXPTZFixed zoom, GError **error)
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_continuous_movement_create(error);
    const bool ok = note(
        movement &&
            yx_ptz_movement_handler_set_continuous_spaces(YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                          error) &&
            yx_ptz_continuous_movement_set_pan_tilt_zoom(movement, pan, tilt, zoom, 0, error) &&
            yx_ptz_movement_handler_continuous_start(group_, channel_, movement, 0, nullptr,
                                                     nullptr, error),
        error);
    if (ok) {
        continuous_pan_tilt_ = continuous_pan_tilt_ || pan != 0 || tilt != 0;
        continuous_zoom_ = continuous_zoom_ || zoom != 0;
    }
    return ok;
}

bool Camera::stop_continuous(bool pan_tilt, bool zoom, GError **error)
{
    const bool ok = note(yx_ptz_movement_handler_continuous_stop(group_, channel_, pan_tilt, zoom,
                                                                 0, nullptr, nullptr, error),
                         error);
    if (ok) {
        continuous_pan_tilt_ = continuous_pan_tilt_ && !pan_tilt;
        continuous_zoom_ = continuous_zoom_ && !zoom;
    }
    return ok;
}

bool Camera::home(YXPTZFixed speed, GError **error)
{
    return note(yx_ptz_preset_handler_goto_home(group_, channel_, speed,
                                                YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr,
                                                nullptr, error),
                error);
}

bool Camera::add_preset(const std::string &name, gint32 *number, GError **error)
{
    return note(
        yx_ptz_preset_handler_create_preset_name(group_, channel_, name.c_str(), number, error),
        error);
}

bool Camera::goto_preset(gint32 number, YXPTZFixed speed, GError **error)
{
    return note(yx_ptz_preset_handler_goto_preset_number(group_, channel_, number, speed,
                                                         YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0,
                                                         nullptr, nullptr, error),
                error);
}

bool Camera::remove_preset(gint32 number, GError **error)
{
    return note(yx_ptz_preset_handler_remove_preset_number(group_, channel_, number, error), error);
}

bool Camera::control(YXPTZControlQueueRequest request, GError **error)
{
    gint32 pos = 0;
    gint32 time_to_pos_one = 0;
    gint32 poll_time = 0;
    if (!yx_ptz_control_queue_request(group_, channel_, request, &pos, &time_to_pos_one, &poll_time,
                                      error))
        return false;
    queued_ = request == YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL && pos > 0;
    if (queued_)
        full_poll_time_ = poll_time;
    if (!queued_ || pos == 1)
        holder_.clear();
    return true;
}

} // namespace yxptz::view
