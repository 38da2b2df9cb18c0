// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "wait.h"

#include "interrupt.h"

namespace yxptz
{

// Polls a channel until it stops or the wait has to end, then turns that end into an exit status.
// Each complete look reaches seen before the end is tested, so the final one is shown too; a
// failed look returns first. show_wait passes a lambda as seen that writes to out.
WaitEnd wait_until_still(const Session &session, gint channel, const WaitOptions &options,
                         const std::function<void(const WaitProgress &)> &seen, WaitProgress *last,
                         GError **error)
{
    const gint64 start = g_get_monotonic_time();
    for (;;) {
        Status status;
        // Motion is read before position, so once it reads as stopped, the position dates from
        // after the stop.
        if (!session.moving(channel, &last->moving, error) ||
            !session.status(channel, false, false, &status, error))
            return WaitEnd::failed;
        last->at = status.position;
        last->elapsed_ms = (g_get_monotonic_time() - start) / 1000;
        seen(*last);
        if (!last->moving)
            return WaitEnd::stopped;
        // Tested only after a look: with a 500 ms limit and looks at 0, 200, 400 and 600 ms, the
        // wait ends at 600.
        if (options.timeout_ms > 0 && last->elapsed_ms >= options.timeout_ms)
            return WaitEnd::timed_out;
        if (!pause_ms(options.interval_ms))
            return WaitEnd::interrupted;
    }
}

int show_wait(const Session &session, gint channel, const WaitOptions &options,
              const WaitDisplay &display, const char *interrupted, Output &out, WaitProgress *last)
{
    g_autoptr(GError) error = nullptr;
    const WaitEnd end = wait_until_still(
        session, channel, options,
        [&](const WaitProgress &progress) { out.waiting(progress, display); }, last, &error);
    // Called whatever the end, before any failure is reported.
    out.wait_ended();
    switch (end) {
    case WaitEnd::failed:
        return out.fail("wait", error);
    case WaitEnd::timed_out:
        return out.fail("wait", "still moving after " + format_seconds(last->elapsed_ms) + " s");
    case WaitEnd::interrupted:
        return out.fail(interrupted, std::string("interrupted"), EXIT_INTERRUPTED);
    case WaitEnd::stopped:
        break;
    }
    return EXIT_OK;
}

} // namespace yxptz
