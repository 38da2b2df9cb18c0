// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The test controls of zelmar-sim.h: the manual clock and this process's
// failure rules. They run through run_control() (context.h), so that they
// are traced and no failure rule makes them fail.
#include <cmath>

#include "context.h"
#include "error.h"
#include "format.h"
#include "zelmar-sim.h"

using namespace zelmar_sim;

namespace
{

// Reads and moves the manual clock, which lives in the shared state as whole microseconds, and
// passes failure rules on. The two calls that use the clock hand run_control a body that first
// insists on a manual clock, then checks its argument, and only then opens the store. Times go out
// through captured variables, and `detail` is filled in only after the store call has succeeded.
gboolean need_manual_clock(const Context &c, GError **error)
{
    if (c.config.manual_clock)
        return TRUE;
    fail(error, ERROR_REAL_CLOCK,
         "the camera's clock is real; set ZELMAR_SIM_CLOCK=manual (or clock=manual under "
         "[camera] of its configuration) for a clock that moves only when told");
    return FALSE;
}

} // namespace

GQuark zelmar_sim_error_quark(void)
{
    return error_quark();
}

gboolean zelmar_sim_advance(gdouble seconds, GError **error)
{
    // Seventeen significant digits are enough to identify the double exactly.
    return run_control(
        "zelmar_sim_advance", [&] { return format("seconds=%.17g", seconds); }, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            if (!need_manual_clock(c, e))
                return FALSE;
            // The finite check also catches NaN, which would pass both comparisons. The upper
            // bound keeps the rounded step within gint64; the clock cannot go back, but a step of
            // 0 is accepted.
            if (!std::isfinite(seconds) || seconds < 0 || seconds * G_USEC_PER_SEC > MAX_TIME) {
                fail(e, ERROR_INVALID,
                     "the clock moves on by a number of seconds from 0 to %" G_GINT64_FORMAT
                     ", not by %g",
                     MAX_TIME / G_USEC_PER_SEC, seconds);
                return FALSE;
            }
            // Whole microseconds, the nearest (a half away from zero).
            const gint64 step = std::llround(seconds * G_USEC_PER_SEC);
            gint64 time = 0;
            const gboolean ok = c.store.with_state(
                Access::write,
                [&](State &s, gint64, GError **err) -> gboolean {
                    // Subtracting from the maximum avoids a sum beyond it; `step` is at most
                    // MAX_TIME, so the difference is not negative. A refused step leaves the clock
                    // as it was.
                    if (s.clock.time > MAX_TIME - step) {
                        fail(err, ERROR_INVALID,
                             "the clock cannot move on past %" G_GINT64_FORMAT " seconds",
                             MAX_TIME / G_USEC_PER_SEC);
                        return FALSE;
                    }
                    s.clock.time += step;
                    time = s.clock.time;
                    return TRUE;
                },
                e);
            // The fraction is padded to six digits: 1,050,000 microseconds reads as 1.050000.
            if (ok)
                detail = format(" time=%" G_GINT64_FORMAT ".%06" G_GINT64_FORMAT,
                                time / G_USEC_PER_SEC, time % G_USEC_PER_SEC);
            return ok;
        });
}

gboolean zelmar_sim_time(gdouble *seconds, GError **error)
{
    return run_control(
        "zelmar_sim_time", [] { return std::string(); }, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            if (!need_manual_clock(c, e))
                return FALSE;
            // Checked after the clock, so with a real clock a missing pointer still gives
            // ERROR_REAL_CLOCK. The caller's value is written only on success.
            if (seconds == nullptr) {
                fail(e, ERROR_INVALID, "the seconds pointer is missing");
                return FALSE;
            }
            gint64 time = 0;
            if (!c.store.with_state(
                    Access::read,
                    [&](State &s, gint64, GError **) -> gboolean {
                        time = s.clock.time;
                        return TRUE;
                    },
                    e))
                return FALSE;
            *seconds = static_cast<gdouble>(time) / G_USEC_PER_SEC;
            detail = format(" time=%" G_GINT64_FORMAT ".%06" G_GINT64_FORMAT, time / G_USEC_PER_SEC,
                            time % G_USEC_PER_SEC);
            return TRUE;
        });
}

gboolean zelmar_sim_clock_is_manual(void)
{
    return clock_is_manual() ? TRUE : FALSE;
}

// Needs no manual clock, unlike the calls that move or read the time.
gboolean zelmar_sim_set_failures(const gchar *rules, GError **error)
{
    return set_failure_rules(rules, error);
}
