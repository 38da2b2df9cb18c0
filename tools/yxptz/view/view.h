// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view: a web page that shows what the camera sees and steers it.
#ifndef YXPTZ_VIEW_VIEW_H
#define YXPTZ_VIEW_VIEW_H

#include <string>

#include <glib.h>

#include "server_limits.h"

namespace yxptz::view
{

struct ViewOptions {
    std::string bind = "127.0.0.1"; // an IP address, v4 or v6
    guint port = 8080;              // 0 picks a free port
    gint channel = 1;
    ServerLimits limits;
};

// Starts the library, serves the page until SIGINT, SIGTERM or SIGHUP, then
// stops what the view set moving and shuts the library down. The first line
// on standard output is the page's URL. Returns the exit status: 0 after a
// signal, 1 when start-up failed.
int run(const ViewOptions &options);

} // namespace yxptz::view

#endif
