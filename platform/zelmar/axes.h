// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The three axes of a channel: how a call's move words act on them, where
// they stand, and what the status record reports of them.
#ifndef ZELMAR_SIM_AXES_H
#define ZELMAR_SIM_AXES_H

#include <glib.h>

#include "config.h"
#include "state.h"
#include "zelmar.h"

namespace zelmar_sim
{

enum AxisIndex { PAN = 0, TILT = 1, ZOOM = 2 };

// The motion words of one move call, per axis.
struct MoveRequest {
    gint32 kinds[3]; // 0 none, 1 absolute, 2 relative, 3 continuous
    ZelmarFixed values[3];
    ZelmarFixed speed;
};

struct Position {
    double pan, tilt, zoom;
};

// Every kind must be known and allowed by the channel's capability mask.
gboolean check_move(const ChannelConfig &cc, gint channel, const MoveRequest &move, GError **error);
// Begins the motions of a checked move; a continuous one is `owner`'s.
void apply_move(const ChannelConfig &cc, ChannelState &cs, const MoveRequest &move, gint64 now,
                double time_scale, const Process &owner);

// Sends all three axes to a stored position at service speed `speed`.
void move_to_position(const ChannelConfig &cc, ChannelState &cs, Position to, ZelmarFixed speed,
                      gint64 now, double time_scale);

Position position_of(const ChannelConfig &cc, const ChannelState &cs, gint64 now,
                     double time_scale);
bool channel_moving(const ChannelConfig &cc, const ChannelState &cs, gint64 now, double time_scale);

// The status record of a channel at `now`.
ZelmarPtzStatus status_of(const ChannelConfig &cc, const ChannelState &cs, gint64 now,
                          double time_scale);

} // namespace zelmar_sim

#endif
