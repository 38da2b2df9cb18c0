// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "sim_clock.h"

#include <cmath>

#if YXPTZ_SIM
#include "zelmar-sim.h"
#endif

namespace yxptz
{

#if YXPTZ_SIM

bool read_camera_clock(gint64 *micros, GError **error)
{
    gdouble seconds = 0;
    if (!zelmar_sim_time(&seconds, error))
        return false;
    // The camera counts whole microseconds.
    *micros = std::llround(seconds * 1e6);
    return true;
}

bool advance_camera_clock(gint64 micros, GError **error)
{
    // Far below 2^53, so the camera rounds the quotient back to micros.
    return zelmar_sim_advance(static_cast<gdouble>(micros) / 1e6, error);
}

std::optional<gint64> manual_clock_micros()
{
    gint64 micros = 0;
    if (!zelmar_sim_clock_is_manual() || !read_camera_clock(&micros, nullptr))
        return std::nullopt;
    return micros;
}

bool camera_clock_is_manual()
{
    // From this process's settings alone: the camera is not read.
    return zelmar_sim_clock_is_manual();
}

#else

std::optional<gint64> manual_clock_micros()
{
    return std::nullopt;
}

bool camera_clock_is_manual()
{
    return false;
}

#endif

} // namespace yxptz
