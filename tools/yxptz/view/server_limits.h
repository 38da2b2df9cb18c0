// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The limits and timeouts that the view keeps on its connections.
#ifndef YXPTZ_VIEW_SERVER_LIMITS_H
#define YXPTZ_VIEW_SERVER_LIMITS_H

#include <glib.h>

namespace yxptz::view
{

struct ServerLimits {
    // A request (head and body) not read this long after its request line
    // is answered 408 and closed; bytes that trickle in do not extend it.
    guint request_timeout_ms = 10000;
    // A connection without a whole request line this long after it opened
    // or after its last answer is answered 408 and closed, and an event
    // stream that has not taken what it was sent for this long is closed.
    guint idle_timeout_ms = 60000;
    // Connections open at once; one more is answered 503 and closed.
    guint max_connections = 256;
};

} // namespace yxptz::view

#endif
