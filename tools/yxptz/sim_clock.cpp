// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "sim_clock.h"

#include <cmath>

#if YXPTZ_SIM
#include <dlfcn.h>

#include "zelmar-sim.h"
#endif

namespace yxptz
{

#if YXPTZ_SIM

namespace
{

// The clock controls of the loaded libzelmar.so.1, or none of them.
struct ClockControls {
    decltype(&zelmar_sim_time) time = nullptr;
    decltype(&zelmar_sim_advance) advance = nullptr;
    decltype(&zelmar_sim_clock_is_manual) is_manual = nullptr;
};

template <typename F>
F lookup(void *library, const char *name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}

// Looked up once, in the libzelmar.so.1 that libyxptz brought in (never
// loading one): the virtual camera's has all three, a platform's none.
const ClockControls *clock_controls()
{
    static const ClockControls found = [] {
        ClockControls controls;
        void *library = dlopen("libzelmar.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr)
            return controls;
        controls.time = lookup<decltype(controls.time)>(library, "zelmar_sim_time");
        controls.advance = lookup<decltype(controls.advance)>(library, "zelmar_sim_advance");
        controls.is_manual =
            lookup<decltype(controls.is_manual)>(library, "zelmar_sim_clock_is_manual");
        // Only drops the reference just taken: libyxptz keeps the library.
        dlclose(library);
        if (controls.time == nullptr || controls.advance == nullptr ||
            controls.is_manual == nullptr)
            return ClockControls{};
        return controls;
    }();
    return found.time != nullptr ? &found : nullptr;
}

bool controls_missing(GError **error)
{
    // A domain of the command's own: neither the library nor the camera
    // reported this.
    g_set_error_literal(error, g_quark_from_static_string("yxptz-sim"), 1,
                        "the camera's PTZ service has no clock controls: 'yxptz sim' needs the "
                        "virtual camera (yxptz-virtual-camera), whose clock can be manual");
    return false;
}

} // namespace

bool read_camera_clock(gint64 *micros, GError **error)
{
    const ClockControls *controls = clock_controls();
    if (controls == nullptr)
        return controls_missing(error);
    gdouble seconds = 0;
    if (!controls->time(&seconds, error))
        return false;
    // The camera counts whole microseconds.
    *micros = std::llround(seconds * 1e6);
    return true;
}

bool advance_camera_clock(gint64 micros, GError **error)
{
    const ClockControls *controls = clock_controls();
    if (controls == nullptr)
        return controls_missing(error);
    // Far below 2^53, so the camera rounds the quotient back to micros.
    return controls->advance(static_cast<gdouble>(micros) / 1e6, error);
}

std::optional<gint64> manual_clock_micros()
{
    gint64 micros = 0;
    if (!camera_clock_is_manual() || !read_camera_clock(&micros, nullptr))
        return std::nullopt;
    return micros;
}

bool camera_clock_is_manual()
{
    // From this process's settings alone: the camera is not read.
    const ClockControls *controls = clock_controls();
    return controls != nullptr && controls->is_manual();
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
