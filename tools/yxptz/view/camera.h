// The view's side of the library: one session on one channel, its state as
// JSON for the page, and the requests the page makes.
#ifndef YXPTZ_VIEW_CAMERA_H
#define YXPTZ_VIEW_CAMERA_H

#include <string>

#include "json.h"
#include "yxptz.h"

namespace yxptz::view
{

// A 16.16 value from a number of the page; false when it is not finite or
// lies outside [min, max].
bool to_fixed(double value, double min, double max, YXPTZFixed *out);

// Who holds control of a channel, as far as the service's message of a
// refused request names it: the group in “…” after "controlled by user
// group". Empty when the message names none.
std::string holder_in_message(const char *message);

// Absent values are YX_PTZ_MOVEMENT_NO_VALUE.
struct MoveRequest {
    YXPTZFixed pan = YX_PTZ_MOVEMENT_NO_VALUE;  // degrees
    YXPTZFixed tilt = YX_PTZ_MOVEMENT_NO_VALUE; // degrees
    YXPTZFixed zoom = YX_PTZ_MOVEMENT_NO_VALUE; // unit-less, 0 to 1
    YXPTZFixed speed = 0;                       // unit-less; 0 is the camera's default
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

    // Reads the position, motion, field of view, presets and the view's
    // place in the control queue; keeps the place while the view is queued.
    // Returns the state as one JSON object.
    std::string poll();

    bool move(const MoveRequest &request, GError **error);
    // Speeds -1 to 1; 0 leaves a motion out.
    bool start_continuous(YXPTZFixed pan, YXPTZFixed tilt, YXPTZFixed zoom, GError **error);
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
    void write_control(yxptz::Json *json);

    bool started_ = false;
    YXPTZControlQueueGroup *group_ = nullptr;
    gint channel_ = 1;
    std::string group_name_;
    YXPTZLimits limits_ = {};
    bool queued_ = false;
    gint32 full_poll_time_ = -1; // the poll time a request gave
    std::string holder_;         // named by the last refusal
    bool continuous_pan_tilt_ = false;
    bool continuous_zoom_ = false;
    YXPTZStatus last_ = {};
    bool have_last_ = false;
};

} // namespace yxptz::view

#endif
