// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// SIGINT, SIGTERM, SIGHUP and SIGPIPE end the command's waits and pauses
// instead of the process, so that the library is still shut down (and a
// timed continuous move still stopped). The handler and its installation;
// SIGXFSZ is ignored, so that a write beyond the file size limit fails
// with an error the camera reports (and cleans up after) instead of
// killing the command.
#ifndef YXPTZ_TOOLS_INTERRUPT_H
#define YXPTZ_TOOLS_INTERRUPT_H

#include <csignal>

#include <glib.h>

namespace yxptz
{

void catch_interrupts();
// SIGINT, SIGTERM and SIGHUP: the interrupts that yxptz view blocks while it
// hands over to the view's program, which unblocks them.
sigset_t interrupt_set();
bool interrupted();
// Sleeps; false when interrupted.
bool pause_ms(gint64 ms);

} // namespace yxptz

#endif
