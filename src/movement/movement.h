// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// What the movement subsystem shares between its files and with the rest of
// the library: the layout of a movement record, the handler's channel count
// and zoom scales.
#ifndef YXPTZ_MOVEMENT_H
#define YXPTZ_MOVEMENT_H

#include "yxptz.h"

// One move: a value and a kind for each of pan, tilt and zoom, already in the
// service's units (but for the zoom of absolute and relative moves, which the
// command scales by the channel), then the speed or the continuous argument.
struct _YXPTZMovement {
    YXPTZFixed pan;
    YXPTZMoveKind pan_kind;
    YXPTZFixed tilt;
    YXPTZMoveKind tilt_kind;
    YXPTZFixed zoom;
    YXPTZMoveKind zoom_kind;
    union {
        YXPTZFixed speed; // absolute and relative records
        gint32 cont_arg;  // continuous records
    };
};

namespace yxptz
{

// The movement handler; its space settings stay behind their mutex in
// movement_handler.cpp.
struct YXPTZMovementHandler;

// The handler, or NULL while none exists. The channel count and the zoom
// scales are fixed at creation and read without a lock.
const YXPTZMovementHandler *movement_handler_instance() noexcept;
gint32 num_video_channels(const YXPTZMovementHandler *handler) noexcept;
// The zoom scale of a channel from 1 to the channel count: the native zoom
// of unit-less 1.0, or -1 for a channel without PTZ.
YXPTZFixed zoom_scale(const YXPTZMovementHandler *handler, gint channel) noexcept;

// Sets code 2 and answers false when there is no handler.
bool check_movement_handler(const YXPTZMovementHandler *handler, GError **error) noexcept;

} // namespace yxptz

#endif
