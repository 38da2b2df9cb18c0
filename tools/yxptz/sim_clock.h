// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The tools' one door to the virtual camera itself rather than to the
// library: its clock. A camera whose clock is manual stands still until a
// test advances it, so a wait on it would never end. Built with the
// stand-ins only; with the platform's own libzelmar.so.1 every clock is
// real.
#ifndef YXPTZ_CLI_SIM_CLOCK_H
#define YXPTZ_CLI_SIM_CLOCK_H

#include <optional>

#include <glib.h>

namespace yxptz
{

// The camera's time on a manual clock, in whole microseconds since the clock
// started; nothing on a real clock (or when the camera cannot be read, which
// the library then reports).
std::optional<gint64> manual_clock_micros();

// Whether the settings of this process give the camera a manual clock.
bool camera_clock_is_manual();

#if YXPTZ_SIM
// The camera's time; false with *error on a real clock.
bool read_camera_clock(gint64 *micros, GError **error);
// Moves a manual clock on by micros, for every process on the camera.
bool advance_camera_clock(gint64 micros, GError **error);
#endif

} // namespace yxptz

#endif
