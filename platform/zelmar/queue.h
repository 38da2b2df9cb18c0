// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// User groups and the control queue of each channel.
//
// The group first in a channel's queue holds control of the channel; the
// others wait in order of priority (higher first), then of arrival. A group
// leaves the queue when it drops out, when it has not polled for its poll
// timeout, or, as the holder, when it has held control for its control
// timeout while another group was waiting. While a group holds control of a
// channel, no other group may move the channel or change its presets.
#ifndef ZELMAR_SIM_QUEUE_H
#define ZELMAR_SIM_QUEUE_H

#include <glib.h>

#include "state.h"

namespace zelmar_sim
{

enum QueueRequest {
    QUEUE_ASK = 0,   // ask for control: join the queue (or stay) and poll
    QUEUE_DROP = 1,  // leave the queue, giving up control if held
    QUEUE_QUERY = 2, // only report the place
    QUEUE_POLL = 3,  // show that the group is still there
};

struct QueueAnswer {
    gint32 queue_pos = 0;        // 1 holds control, 2 and on wait, 0 not queued
    gint32 time_to_pos_one = -1; // camera seconds at most until control; -1 unknown
    gint32 poll_time = -1;       // camera seconds left to poll again; -1 no limit
};

// Adds a group, or counts one more user of a group of the same name; the
// registration is held by `holder` (pid 0: not known).
gboolean add_group(State &state, const char *name, gint32 priority, gint32 poll_timeout,
                   gint32 flags, gint32 control_timeout, const Process &holder, gint32 &id,
                   GError **error);
// Counts one user less, preferably the registration `holder` holds; the last
// removal takes the group out of every queue. The continuous motions of a
// holder left without registrations run on without it.
gboolean remove_group(State &state, gint32 id, gint64 now, const Process &holder, GError **error);

// The group of that name, or NULL with ERROR_NOT_FOUND / ERROR_INVALID.
const Group *find_group(const State &state, const char *name, GError **error);

// Applies every timeout that ran out up to `now`, in the order they ran out.
void expire_queue(const State &state, ChannelState &channel, gint64 now, double time_scale);

// One request of `group` on channel number `channel` (for messages).
gboolean queue_request(const State &state, ChannelState &channel, gint channel_number,
                       const Group &group, gint32 request, gint64 now, double time_scale,
                       QueueAnswer &answer, GError **error);

// Fails with ERROR_CONTROLLED when another group holds control of the channel.
// Expects expire_queue to have run.
gboolean check_control(const State &state, const ChannelState &channel, gint channel_number,
                       const Group &group, GError **error);

} // namespace zelmar_sim

#endif
