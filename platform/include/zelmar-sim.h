/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* Test controls of the virtual PTZ camera, libzelmar.so.1 of the stand-ins.
 *
 * An application's own tests use these to hold the virtual camera's clock
 * and to make its service calls fail on request, inside one process. They
 * exist only in the virtual camera: the camera platform's libzelmar.so.1 has
 * none of them, and libyxptz never calls them. Link the test against the
 * `zelmar-sim` pkg-config module or the `yxptz::zelmar_sim` CMake target.
 */
#ifndef ZELMAR_SIM_H
#define ZELMAR_SIM_H

#include <glib.h>

G_BEGIN_DECLS

/**
 * ZELMAR_SIM_ERROR:
 *
 * The error domain of the functions below.
 */
#define ZELMAR_SIM_ERROR (zelmar_sim_error_quark())

/**
 * zelmar_sim_error_quark:
 *
 * Returns: the quark of the virtual camera's error domain.
 */
GQuark zelmar_sim_error_quark(void);

/**
 * zelmar_sim_advance:
 * @seconds: how far to move the camera's clock on, in seconds; rounded to
 *   the nearest microsecond
 * @error: return location for a #GError, or %NULL
 *
 * Moves the clock of a camera whose clock is manual (`ZELMAR_SIM_CLOCK=manual`
 * or `clock=manual` in its configuration) on by @seconds, for every process
 * that shares its state file. Motion, queue timeouts and everything else
 * timed reach exactly the point that the advanced time gives: a move of
 * known length arrives after advancing that long and not a microsecond
 * before, a timeout fires at exactly its camera time, and one step of 1 s
 * leaves the camera as ten steps of 0.1 s do.
 *
 * Returns: %TRUE on success; %FALSE with @error set when the camera's clock
 *   is real (code 13), when @seconds is negative, NaN, infinite or would take
 *   the clock past 100000000000 seconds (code 3), or when the camera could
 *   not be read or written (code 2, or 12 when another process held its lock
 *   too long).
 */
gboolean zelmar_sim_advance(gdouble seconds, GError **error);

/**
 * zelmar_sim_time:
 * @seconds: (out): the camera's time in seconds since its clock started
 * @error: return location for a #GError, or %NULL
 *
 * Reads the clock of a camera whose clock is manual. The value is a whole
 * number of microseconds; a fresh camera's clock starts at 0.
 *
 * Returns: %TRUE on success; %FALSE with @error set (and @seconds untouched)
 *   when the camera's clock is real (code 13) or the camera could not be
 *   read.
 */
gboolean zelmar_sim_time(gdouble *seconds, GError **error);

/**
 * zelmar_sim_clock_is_manual:
 *
 * Tells, without an error, whether the settings of this process
 * (`ZELMAR_SIM_CLOCK`, else `clock` under `[camera]` of the configuration)
 * give the camera a manual clock. The camera itself is not read: a state
 * file of the other clock still makes every call fail.
 *
 * Returns: %TRUE for a manual clock; %FALSE for a real one, or when the
 *   settings cannot be read.
 */
gboolean zelmar_sim_clock_is_manual(void);

/**
 * zelmar_sim_set_failures:
 * @rules: (nullable): failure rules in the syntax of `ZELMAR_SIM_FAIL`, or
 *   %NULL or "" for none
 * @error: return location for a #GError, or %NULL
 *
 * Replaces this process's failure rules: the service calls they name fail
 * from now on as `ZELMAR_SIM_FAIL` would make them fail, in place of the
 * rules of `ZELMAR_SIM_FAIL`, and go on doing so after zelmar_cleanup().
 * Other processes on the same camera are not affected, and no rule makes
 * the functions of this header fail.
 *
 * Returns: %TRUE on success; %FALSE with @error set, and the rules in force
 *   unchanged, when @rules cannot be read.
 */
gboolean zelmar_sim_set_failures(const gchar *rules, GError **error);

G_END_DECLS

#endif /* ZELMAR_SIM_H */
