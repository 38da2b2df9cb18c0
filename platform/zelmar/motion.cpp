// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "motion.h"

#include <cmath>

namespace zelmar_sim
{
namespace
{

double clamp(double v, Limits limits)
{
    return CLAMP(v, limits.min, limits.max);
}

} // namespace

// Half a second of wall-clock time (500000 microseconds) at a time scale of 2 is 1.0 camera
// second.
double camera_seconds(gint64 from, gint64 to, double time_scale)
{
    if (to <= from)
        return 0.0;
    return static_cast<double>(to - from) / G_USEC_PER_SEC * time_scale;
}

double axis_position(const Axis &axis, Limits limits, gint64 now, double time_scale)
{
    const double t = camera_seconds(axis.since, now, time_scale);
    switch (axis.mode) {
    case Mode::target: {
        const double distance = axis.target - axis.origin;
        const double travel = axis.velocity * t;
        // From origin 10 toward 4 at speed 2, one second gives 10 - 2 = 8; from 3 seconds on the
        // travel covers the distance of 6 and the target itself is returned, so the axis does not
        // overshoot.
        if (travel >= std::fabs(distance))
            return clamp(axis.target, limits);
        return clamp(axis.origin + std::copysign(travel, distance), limits);
    }
    case Mode::continuous:
        return clamp(axis.origin + axis.velocity * t, limits);
    case Mode::idle:
        break;
    }
    return clamp(axis.origin, limits);
}

bool axis_moving(const Axis &axis, Limits limits, gint64 now, double time_scale)
{
    switch (axis.mode) {
    case Mode::target: {
        const double t = camera_seconds(axis.since, now, time_scale);
        return axis.velocity * t < std::fabs(axis.target - axis.origin);
    }
    case Mode::continuous: {
        // An axis pinned at its limit keeps Mode::continuous but no longer counts as moving,
        // unless its velocity points away from that limit.
        const double at = axis_position(axis, limits, now, time_scale);
        return (axis.velocity > 0 && at < limits.max) || (axis.velocity < 0 && at > limits.min);
    }
    case Mode::idle:
        break;
    }
    return false;
}

void axis_move_to(Axis &axis, Limits limits, gint64 now, double time_scale, double target,
                  double speed)
{
    // The position has to be taken before the old motion is overwritten.
    const double from = axis_position(axis, limits, now, time_scale);
    axis = Axis{Mode::target, from, now, clamp(target, limits), speed, Process{}};
    // A speed of zero or less jumps straight to the target, so no axis is left in Mode::target
    // with a velocity that decode_live() would refuse.
    if (speed <= 0.0 || axis.target == from)
        axis = axis_at(axis.target, limits, now);
}

void axis_run(Axis &axis, Limits limits, gint64 now, double time_scale, double velocity)
{
    const double from = axis_position(axis, limits, now, time_scale);
    // The owner starts out empty, so a caller that wants one recorded has to set it afterwards.
    axis = velocity == 0.0 ? axis_at(from, limits, now)
                           : Axis{Mode::continuous, from, now, 0.0, velocity, Process{}};
}

void axis_stop(Axis &axis, Limits limits, gint64 now, double time_scale)
{
    axis = axis_at(axis_position(axis, limits, now, time_scale), limits, now);
}

Axis axis_at(double position, Limits limits, gint64 now)
{
    return Axis{Mode::idle, clamp(position, limits), now, 0.0, 0.0, Process{}};
}

} // namespace zelmar_sim
