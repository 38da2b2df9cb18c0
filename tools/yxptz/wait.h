// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The wait for a channel to stop, shared by the commands and the demo. It
// looks at the camera through the library layer and hands every look to the
// caller, which shows it.
#ifndef YXPTZ_CLI_WAIT_H
#define YXPTZ_CLI_WAIT_H

#include <functional>

#include "library.h"
#include "output.h"
#include "records.h"

namespace yxptz
{

enum class WaitEnd { stopped, timed_out, interrupted, failed };

struct WaitOptions {
    gint64 timeout_ms = 60000; // 0: no limit
    gint64 interval_ms = 200;
};

// Looks every interval until the channel stops, the time runs out or the
// command is interrupted, calling seen with each look; *last is the last
// look (degrees, unit-less zoom). failed sets *error.
WaitEnd wait_until_still(const Session &session, gint channel, const WaitOptions &options,
                         const std::function<void(const WaitProgress &)> &seen, WaitProgress *last,
                         GError **error);

// The same wait with each look shown on out as display says. EXIT_OK with
// *last where the camera came to rest, or the failure's status, given to
// out: a failed look or a time-out as "wait", an interrupt as interrupted
// (the command's own name for what it was doing).
int show_wait(const Session &session, gint channel, const WaitOptions &options,
              const WaitDisplay &display, const char *interrupted, Output &out, WaitProgress *last);

} // namespace yxptz

#endif
