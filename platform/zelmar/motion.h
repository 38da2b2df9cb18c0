// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The motion model: one axis (pan, tilt or zoom) moving in real time, either
// toward a target at a speed or continuously at a velocity, always within its
// limits. An axis stores where it was at one moment and how it moves from
// there, so that any process can compute where it is now.
#ifndef ZELMAR_SIM_MOTION_H
#define ZELMAR_SIM_MOTION_H

#include <glib.h>

#include "holders.h"

namespace zelmar_sim
{

enum class Mode { idle = 0, target = 1, continuous = 2 };

struct Limits {
    double min;
    double max;
};

struct Axis {
    Mode mode = Mode::idle;
    double origin = 0.0;   // position at `since`
    gint64 since = 0;      // microseconds of wall-clock time
    double target = 0.0;   // Mode::target: where the axis goes
    double velocity = 0.0; // units per camera second: the speed (> 0) toward the
                           // target, or the signed continuous velocity
    Process owner;         // Mode::continuous: the registered process that began it
};

// Camera seconds between two moments: wall-clock time times the time scale;
// never negative, should the clock step back.
double camera_seconds(gint64 from, gint64 to, double time_scale);

double axis_position(const Axis &axis, Limits limits, gint64 now, double time_scale);
bool axis_moving(const Axis &axis, Limits limits, gint64 now, double time_scale);

// Each begins a new motion from wherever the axis is at `now`.
void axis_move_to(Axis &axis, Limits limits, gint64 now, double time_scale, double target,
                  double speed);
void axis_run(Axis &axis, Limits limits, gint64 now, double time_scale, double velocity);
void axis_stop(Axis &axis, Limits limits, gint64 now, double time_scale);

// An axis at rest at `position`.
Axis axis_at(double position, Limits limits, gint64 now);

} // namespace zelmar_sim

#endif
