// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The tools' one door to the virtual camera itself rather than to the
// library: its clock. A camera whose clock is manual stands still until a
// test advances it, so a wait on it would never end.
//
// The clock's controls (zelmar-sim.h) exist only in the virtual camera's
// libzelmar.so.1, so they are looked up at run time in the libzelmar.so.1
// that is loaded: the same binary starts on a camera platform's own
// libzelmar.so.1, where every clock is real and `sim` has nothing to talk
// to. In a build against the platform's libraries (YXPTZ_SIM=0) there is no
// `sim` at all.
#ifndef YXPTZ_CLI_SIM_CLOCK_H
#define YXPTZ_CLI_SIM_CLOCK_H

#include <optional>

#include <glib.h>

namespace yxptz
{

// The camera's time on a manual clock, in whole microseconds since the clock
// started; nothing on a real clock, without the virtual camera, or when the
// camera cannot be read (which the library then reports).
std::optional<gint64> manual_clock_micros();

// Whether the settings of this process give the camera a manual clock: never
// without the virtual camera.
bool camera_clock_is_manual();

#if YXPTZ_SIM
// The camera's time; false with *error on a real clock or without the
// virtual camera.
bool read_camera_clock(gint64 *micros, GError **error);
// Moves a manual clock on by micros, for every process on the camera; false
// with *error as read_camera_clock.
bool advance_camera_clock(gint64 micros, GError **error);
#endif

} // namespace yxptz

#endif
