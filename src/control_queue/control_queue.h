// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// What the other subsystems may use of the control queue: the application
// group's layout (they pass its name to the service) and the instance.
#ifndef YXPTZ_CONTROL_QUEUE_H
#define YXPTZ_CONTROL_QUEUE_H

#include "yxptz.h"

struct _YXPTZControlQueueGroup {
    gchar *name;     // owned copy of the application name; never NULL
    gint32 group_id; // the service's id, >= 0
};

namespace yxptz
{

struct YXPTZControlQueue {
    YXPTZControlQueueGroup *group; // NULL until created
    gint32 num_video_channels;
};

// The control-queue instance, or NULL while none exists.
YXPTZControlQueue *control_queue_instance() noexcept;

} // namespace yxptz

#endif
