// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The records that pass between the layers of the tools: what the library
// layer (library.h) hands up, what the commands and the view give it, and
// the exit statuses. Plain values, without behaviour.
#ifndef YXPTZ_TOOLS_RECORDS_H
#define YXPTZ_TOOLS_RECORDS_H

#include <string>

#include "yxptz.h"

namespace yxptz
{

// Exit statuses of the command.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1; // a library or service error, a wait that timed out
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// A span of 16.16 values, both ends included (raw words).
struct Range {
    YXPTZFixed min = 0;
    YXPTZFixed max = 0;
    bool operator==(const Range &) const = default;
};

// The limits of a channel: pan and tilt in degrees or unit-less, zoom unit-less.
struct Limits {
    Range pan;
    Range tilt;
    Range zoom;
    bool operator==(const Limits &) const = default;
};

// Pan and tilt in degrees or unit-less, zoom unit-less or native.
struct Position {
    YXPTZFixed pan = 0;
    YXPTZFixed tilt = 0;
    YXPTZFixed zoom = 0;
    bool operator==(const Position &) const = default;
};

// A position with the service's word about each axis's motion, passed
// through as the library gives it.
struct Status {
    Position position;
    guint32 pan_aux = 0;
    guint32 tilt_aux = 0;
    guint32 zoom_aux = 0;
};

// In degrees.
struct FieldOfView {
    YXPTZFixed horizontal = 0;
    YXPTZFixed vertical = 0;
    bool operator==(const FieldOfView &) const = default;
};

// Where a move or a wait is heading, in degrees and unit-less zoom;
// YX_PTZ_MOVEMENT_NO_VALUE where not given or unknown.
struct Target {
    YXPTZFixed pan = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed tilt = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed zoom = YX_PTZ_MOVEMENT_NO_VALUE;
};

// An absolute or relative move; YX_PTZ_MOVEMENT_NO_VALUE leaves a motion out.
struct Move {
    YXPTZFixed pan = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed tilt = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed zoom = YX_PTZ_MOVEMENT_NO_VALUE; // unit-less
    YXPTZFixed speed = 0;                       // unit-less; 0 is the camera's own speed
    bool unitless = false;                      // pan and tilt unit-less, else degrees
};

// Speeds of a continuous move, -1 to 1; 0 or YX_PTZ_MOVEMENT_NO_VALUE
// leaves a motion out.
struct Speeds {
    YXPTZFixed pan = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed tilt = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed zoom = YX_PTZ_MOVEMENT_NO_VALUE;
};

// A preset by number or by name.
struct PresetRef {
    bool by_name = false;
    gint32 number = 0;
    std::string name;
};

// A preset as the camera stores it: degrees, and zoom in the camera's steps.
struct PresetEntry {
    gint32 number = 0;
    std::string name;
    float pan = 0;
    float tilt = 0;
    gint32 zoom_steps = 0;
    bool operator==(const PresetEntry &) const = default;
};

// A group's place in a control queue, as the library answers a request:
// pos 1 holds control, 0 is not queued; the times in the camera's seconds.
struct QueuePlace {
    gint32 pos = 0;
    gint32 time_to_pos_one = 0;
    gint32 poll_time = 0;
    bool operator==(const QueuePlace &) const = default;
};

// One look at the camera during a wait for it to stop (degrees, unit-less
// zoom), elapsed_ms after the wait began.
struct WaitProgress {
    Position at;
    bool moving = false;
    gint64 elapsed_ms = 0;
};

} // namespace yxptz

#endif
