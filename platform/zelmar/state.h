// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The camera's state: every axis of every channel with its motion, the
// presets, the user groups and the control queues, as every process reads
// and writes it (store.h); its text form is in state_text.h.
#ifndef ZELMAR_SIM_STATE_H
#define ZELMAR_SIM_STATE_H

#include <string>
#include <vector>

#include <glib.h>

#include "config.h"
#include "motion.h"

namespace zelmar_sim
{

constexpr gint32 MAX_GROUPS = 1000;
constexpr gsize MAX_NAME = 255;
// Wall-clock microseconds of a state lie from 0 to here (the year 5138), so
// that every sum and difference of times stays in range.
constexpr gint64 MAX_TIME = G_GINT64_CONSTANT(100000000000000000);
// Positions, targets and velocities beyond this are not of a camera.
constexpr double MAX_MAGNITUDE = 1e9;

struct Preset {
    gint32 number = 0; // from 1
    std::string name;
    double pan = 0.0;
    double tilt = 0.0;
    double zoom = 0.0;

    bool operator==(const Preset &) const = default;
};

struct QueueEntry {
    gint32 group_id = 0;
    gint64 joined = 0;    // when the group asked for control
    gint64 last_poll = 0; // when it last asked or polled
};

struct ChannelState {
    Axis pan;
    Axis tilt;
    Axis zoom;
    std::vector<Preset> presets;   // ascending numbers
    std::vector<QueueEntry> queue; // the holder of control first
    gint64 granted = 0;            // when the holder got control
};

struct Group {
    gint32 id = 0;
    std::string name;
    gint32 priority = 0;
    gint32 poll_timeout = 0; // camera seconds; 0 or less: never times out
    gint32 flags = 0;
    gint32 control_timeout = 0; // camera seconds; 0 or less: no limit
    gint32 users = 1;           // additions of the same name not yet removed
    // The processes behind those additions, one entry each, as far as known
    // (state files of before kept no processes): at most `users` entries.
    std::vector<Process> holders;

    bool operator==(const Group &) const = default;
};

// The camera's clock: real (wall-clock microseconds) or manual (camera
// microseconds since the clock started, moved on only when told).
struct Clock {
    bool manual = false;
    gint64 time = 0; // manual: the camera's time now

    bool operator==(const Clock &) const = default;
};

struct State {
    Clock clock;
    gint32 next_group_id = 0;
    std::vector<Group> groups;
    std::vector<ChannelState> channels;
};

// A fresh camera: every channel at rest at its home position.
State initial_state(const Config &config, gint64 now);

// The limits of one axis of a channel's configuration.
Limits pan_limits(const ChannelConfig &c);
Limits tilt_limits(const ChannelConfig &c);
Limits zoom_limits(const ChannelConfig &c);

// What is wrong with `group` as one more group of `state`, whose groups are
// those read before it; "" when nothing is. Its numbers are in range.
std::string group_fault(const Group &group, const State &state);

// Whether a preset or group name is acceptable: valid UTF-8 without control
// characters, at most `max` bytes; preset names must not be empty.
bool valid_name(const char *name, gsize max, bool allow_empty);

} // namespace zelmar_sim

#endif
