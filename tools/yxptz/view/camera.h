// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's side of the camera: one session on one channel, read as a
// typed state for the page, the requests the page makes, and the view's
// place in the control queue. Everything goes through the library layer.
#ifndef YXPTZ_VIEW_CAMERA_H
#define YXPTZ_VIEW_CAMERA_H

#include <optional>
#include <string>
#include <vector>

#include "library.h"
#include "records.h"

namespace yxptz::view
{

// How an axis moves, judged from the service's status word and, where the
// word says nothing, from the position since the last read.
enum class AxisMotion { still, target, continuous, moving };

// The view's place in the control queue and who holds control as far as
// the view knows.
struct Control {
    bool queued = false;
    QueuePlace place{0, -1, -1}; // pos 0 and -1 times when not queued
    std::string holder;          // empty: unknown
    bool holder_is_view = false;
    bool operator==(const Control &) const = default;
};

// What the page shows. A failed read of the position leaves has_position
// false and the camera's message in error; a failed preset list keeps the
// position and gives its message in error.
struct ViewState {
    gint channel = 1;
    std::string group;
    Limits limits; // degrees, unit-less zoom
    bool has_position = false;
    Position position; // degrees, unit-less zoom
    AxisMotion pan = AxisMotion::still;
    AxisMotion tilt = AxisMotion::still;
    AxisMotion zoom = AxisMotion::still;
    bool moving = false;
    FieldOfView fov;
    std::vector<PresetEntry> presets;
    std::string error; // empty: none
    Control control;
    std::optional<gint64> manual_clock_us; // the camera's time on a manual clock
    bool operator==(const ViewState &) const = default;
};

class Camera
{
  public:
    Camera() = default;
    Camera(const Camera &) = delete;
    Camera &operator=(const Camera &) = delete;
    ~Camera();

    // Starts the library and reads what does not change: the limits.
    bool start(gint channel, GError **error);
    // Stops a continuous move the view started, then shuts the library down.
    bool stop(GError **error);

    // Reads position, motion, field of view and presets. Sends nothing to
    // the camera: the view's place is the one keep_place() last learnt.
    ViewState read_state();
    // Keeps the view's place while it is queued: asks for the place, and
    // renews it (a poll) once half of its poll time is gone. The one step
    // that changes the camera without a request of the page; the view runs
    // it on a timer of its own.
    void keep_place();

    bool move(const Move &move, GError **error);
    // Speeds -1 to 1; 0 leaves a motion out.
    bool start_continuous(const Speeds &speeds, GError **error);
    bool stop_continuous(bool pan_tilt, bool zoom, GError **error);
    bool home(YXPTZFixed speed, GError **error);
    bool add_preset(const std::string &name, gint32 *number, GError **error);
    bool goto_preset(gint32 number, YXPTZFixed speed, GError **error);
    bool remove_preset(gint32 number, GError **error);
    // YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL or YX_PTZ_CONTROL_QUEUE_DROP_CONTROL.
    bool control(YXPTZControlQueueRequest request, GError **error);

    bool continuous_running() const { return continuous_pan_tilt_ || continuous_zoom_; }

  private:
    // Notes the group a refusal names, or that the view's own request went
    // through; returns ok.
    bool note(bool ok, GError **error);
    void set_place(const QueuePlace &place);

    Session session_;
    gint channel_ = 1;
    std::string group_name_;
    Limits limits_;
    QueuePlace place_{0, -1, -1}; // pos 0 while not queued
    gint32 full_poll_time_ = -1;  // the poll time a request gave
    std::string holder_;          // named by the last refusal
    bool continuous_pan_tilt_ = false;
    bool continuous_zoom_ = false;
    Status last_;
    bool have_last_ = false;
};

} // namespace yxptz::view

#endif
