// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's service calls as the integration tests make them: an
// owned error, fixed-point values, a move on up to three axes, and the
// status, motion, user groups and queue answers of a channel.
#ifndef YXPTZ_INTEGRATION_CAMERA_CALLS_H
#define YXPTZ_INTEGRATION_CAMERA_CALLS_H

#include <cmath>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "zelmar.h"

namespace calls
{

// The codes of the virtual camera's error domain, zelmar-sim-error.
namespace codes
{
constexpr gint ERROR_CONFIG = 1, ERROR_STATE = 2, ERROR_INVALID = 3, ERROR_NO_CHANNEL = 4,
               ERROR_NO_PTZ = 5, ERROR_UNSUPPORTED = 6, ERROR_NOT_FOUND = 7, ERROR_EXISTS = 8,
               ERROR_CONTROLLED = 9, ERROR_FULL = 10, ERROR_INJECTED = 11, ERROR_BUSY = 12,
               ERROR_REAL_CLOCK = 13;
} // namespace codes

// A GError * owned by the test; out() clears it for the next call.
struct Err {
    GError *e = nullptr;
    Err() = default;
    Err(const Err &) = delete;
    Err &operator=(const Err &) = delete;
    ~Err() { g_clear_error(&e); }
    GError **out()
    {
        g_clear_error(&e);
        return &e;
    }
    std::string message() const { return e != nullptr ? e->message : ""; }
    // An error of the virtual camera's domain with this code.
    bool is(gint code) const
    {
        return e != nullptr && e->domain == g_quark_from_string("zelmar-sim-error") &&
               e->code == code;
    }
};

inline ZelmarFixed fixed(double v)
{
    return static_cast<ZelmarFixed>(std::lround(v * 65536.0));
}

// A struct a call handed over in memory of its own, copied and freed; all
// zero when the call gave none.
template <typename T>
T copied(T *given)
{
    T copy{};
    if (given != nullptr)
        copy = *given;
    g_free(given);
    return copy;
}

// One motion: its kind (0 none, 1 absolute, 2 relative, 3 continuous) and value.
struct Motion {
    gint32 kind = 0;
    double value = 0;
};

inline gboolean move(gint channel, const char *group, Motion pan, Motion tilt, Motion zoom,
                     double speed, GError **error = nullptr, gint32 cont_arg = 0)
{
    return zelmar_move_ptz_ext(0, channel, group, 0, fixed(pan.value), 0, 0, pan.kind,
                               fixed(tilt.value), 0, 0, tilt.kind, fixed(zoom.value), 0, 0,
                               zoom.kind, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, fixed(speed), 0, 0,
                               cont_arg, 0, 0, error);
}

inline ZelmarPtzStatus status(gint channel = 1)
{
    ZelmarPtzStatus *s = nullptr;
    Err err;
    EXPECT_TRUE(zelmar_get_ptz_status(channel, &s, err.out())) << err.message();
    return copied(s);
}

inline bool moving(gint channel = 1)
{
    gboolean flag = TRUE;
    Err err;
    EXPECT_TRUE(zelmar_is_ptz_moving(channel, &flag, err.out())) << err.message();
    return flag != FALSE;
}

// A user group; its id, or -1 when the camera refused it.
inline gint32 add_group(const char *name, gint32 poll_timeout = 60, gint32 control_timeout = 180,
                        gint32 priority = 0)
{
    gint32 id = -1;
    Err err;
    EXPECT_TRUE(
        zelmar_add_user_group(name, priority, poll_timeout, 0, control_timeout, &id, err.out()))
        << err.message();
    return id;
}

// A channel's queue answer: the place, the time and the poll time.
struct QueueState {
    gint32 pos = -9, time = -9, poll = -9;
};

inline gboolean queue(gint channel, const char *group, gint32 request, QueueState &q,
                      GError **error)
{
    return zelmar_queue(channel, group, 0, request, &q.pos, &q.time, &q.poll, error);
}

} // namespace calls

#endif
