// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view: the command's handler; the server and the page are in view/.
#include "commands.h"
#include "view.h"

namespace yxptz
{

// The view's row has no session of the command's: the view starts the
// library itself, under the package.conf that run_command() chose for it.
int serve_view(Session &, const Command &command, Output &)
{
    // The view reads the camera on its main loop: the virtual camera gives up
    // waiting for a lock another process holds after 0.3 s, not 5 s.
    g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", "0.3", FALSE);
    view::ViewOptions options;
    options.bind = command.bind;
    options.port = static_cast<guint>(command.port);
    options.channel = command.channel;
    options.limits.request_timeout_ms = static_cast<guint>(command.request_timeout_ms);
    options.limits.idle_timeout_ms = static_cast<guint>(command.idle_timeout_ms);
    options.limits.max_connections = static_cast<guint>(command.max_connections);
    return view::run(options);
}

} // namespace yxptz
