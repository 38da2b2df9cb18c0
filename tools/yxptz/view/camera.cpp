// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "camera.h"

#include "sim_clock.h"

namespace yxptz::view
{
namespace
{

// The motion words of the virtual camera's status: at rest, toward a
// target, continuous.
enum AxisWord : guint32 { AXIS_STILL = 0, AXIS_TARGET = 1, AXIS_CONTINUOUS = 2 };

AxisMotion motion_of(guint32 aux, bool changed)
{
    switch (aux) {
    case AXIS_STILL:
        return changed ? AxisMotion::target : AxisMotion::still;
    case AXIS_TARGET:
        return AxisMotion::target;
    case AXIS_CONTINUOUS:
        return AxisMotion::continuous;
    default:
        // A camera whose status words mean something else: judge by the
        // position alone.
        return changed ? AxisMotion::moving : AxisMotion::still;
    }
}

constexpr QueuePlace NOT_QUEUED{0, -1, -1};

} // namespace

Camera::~Camera()
{
    stop(nullptr);
}

bool Camera::start(gint channel, GError **error)
{
    channel_ = channel;
    if (!session_.start(error))
        return false;
    group_name_ = session_.group_name();
    return session_.limits(channel_, false, &limits_, error);
}

bool Camera::stop(GError **error)
{
    if (!session_.started())
        return true;
    if (continuous_running())
        stop_continuous(continuous_pan_tilt_, continuous_zoom_, nullptr);
    return session_.stop(error);
}

bool Camera::note(bool ok, GError **error)
{
    if (ok) {
        holder_.clear();
        return true;
    }
    const std::string holder = holder_named_in(error ? *error : nullptr);
    if (!holder.empty())
        holder_ = holder;
    return false;
}

void Camera::set_place(const QueuePlace &place)
{
    place_ = place.pos > 0 ? place : NOT_QUEUED;
}

void Camera::keep_place()
{
    if (place_.pos <= 0)
        return;
    // A query first, and a poll only when half of the poll time is gone, so
    // that the camera's state is written only as often as the queue needs.
    QueuePlace place;
    g_autoptr(GError) error = nullptr;
    // A failed query (the camera's lock held too long by another process,
    // say) says nothing of the place: keep it and try again at the next tick.
    if (!session_.queue_request(channel_, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION, &place, &error))
        return;
    if (place.pos > 0 && full_poll_time_ > 0 && place.poll_time <= full_poll_time_ / 2)
        session_.queue_request(channel_, YX_PTZ_CONTROL_QUEUE_POLL, &place, nullptr);
    set_place(place);
}

ViewState Camera::read_state()
{
    ViewState state;
    state.channel = channel_;
    state.group = group_name_;
    state.limits = limits_;
    state.control.queued = place_.pos > 0;
    state.control.place = place_;
    state.manual_clock_us = manual_clock_micros();
    if (place_.pos == 1) {
        state.control.holder = group_name_;
        state.control.holder_is_view = true;
    } else {
        state.control.holder = holder_;
    }

    Status status;
    g_autoptr(GError) error = nullptr;
    if (!session_.status(channel_, false, false, &status, &error) ||
        !session_.moving(channel_, &state.moving, &error) ||
        !session_.field_of_view(channel_, &state.fov, &error)) {
        state.error = error && error->message ? error->message : "the camera gave no status";
        return state;
    }
    state.has_position = true;
    state.position = status.position;
    const bool first = !have_last_;
    auto changed = [&](YXPTZFixed now, YXPTZFixed before) { return !first && now != before; };
    state.pan = motion_of(status.pan_aux, changed(status.position.pan, last_.position.pan));
    state.tilt = motion_of(status.tilt_aux, changed(status.position.tilt, last_.position.tilt));
    state.zoom = motion_of(status.zoom_aux, changed(status.position.zoom, last_.position.zoom));

    // A continuous motion that ended without the view (a limit, another
    // application) is no longer the view's to stop.
    if (status.pan_aux != AXIS_CONTINUOUS && status.tilt_aux != AXIS_CONTINUOUS &&
        status.pan_aux <= AXIS_CONTINUOUS && status.tilt_aux <= AXIS_CONTINUOUS)
        continuous_pan_tilt_ = false;
    if (status.zoom_aux != AXIS_CONTINUOUS && status.zoom_aux <= AXIS_CONTINUOUS)
        continuous_zoom_ = false;
    last_ = status;
    have_last_ = true;

    if (!session_.presets(channel_, &state.presets, &error))
        state.error = error->message;
    return state;
}

bool Camera::move(const Move &move, GError **error)
{
    return note(session_.move_absolute(channel_, move, error), error);
}

bool Camera::start_continuous(const Speeds &speeds, GError **error)
{
    const bool ok = note(session_.move_continuous(channel_, speeds, error), error);
    if (ok) {
        continuous_pan_tilt_ = continuous_pan_tilt_ || speeds.pan != 0 || speeds.tilt != 0;
        continuous_zoom_ = continuous_zoom_ || speeds.zoom != 0;
    }
    return ok;
}

bool Camera::stop_continuous(bool pan_tilt, bool zoom, GError **error)
{
    const bool ok = note(session_.stop_continuous(channel_, pan_tilt, zoom, error), error);
    if (ok) {
        continuous_pan_tilt_ = continuous_pan_tilt_ && !pan_tilt;
        continuous_zoom_ = continuous_zoom_ && !zoom;
    }
    return ok;
}

bool Camera::home(YXPTZFixed speed, GError **error)
{
    return note(session_.go_home(channel_, speed, error), error);
}

bool Camera::add_preset(const std::string &name, gint32 *number, GError **error)
{
    return note(session_.add_preset(channel_, name, number, error), error);
}

bool Camera::goto_preset(gint32 number, YXPTZFixed speed, GError **error)
{
    return note(session_.go_to_preset(channel_, PresetRef{false, number, {}}, speed, error), error);
}

bool Camera::remove_preset(gint32 number, GError **error)
{
    return note(session_.remove_preset(channel_, PresetRef{false, number, {}}, error), error);
}

bool Camera::control(YXPTZControlQueueRequest request, GError **error)
{
    QueuePlace place;
    if (!session_.queue_request(channel_, request, &place, error))
        return false;
    const bool queued = request == YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL && place.pos > 0;
    set_place(queued ? place : NOT_QUEUED);
    if (queued)
        full_poll_time_ = place.poll_time;
    if (!queued || place.pos == 1)
        holder_.clear();
    return true;
}

} // namespace yxptz::view
