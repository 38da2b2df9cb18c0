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
 * timed reach exactly the point that the advanced time gives.
 *
 * Returns: %TRUE on success; %FALSE with @error set when the camera's clock
 *   is real, when @seconds is negative, NaN or infinite, or when the camera
 *   could not be read or written.
 */
gboolean zelmar_sim_advance(gdouble seconds, GError **error);

/**
 * zelmar_sim_time:
 * @seconds: (out): the camera's time in seconds since its clock started
 * @error: return location for a #GError, or %NULL
 *
 * Reads the clock of a camera whose clock is manual. The value is a whole
 * number of microseconds.
 *
 * Returns: %TRUE on success; %FALSE with @error set (and @seconds untouched)
 *   when the camera's clock is real or the camera could not be read.
 */
gboolean zelmar_sim_time(gdouble *seconds, GError **error);

/**
 * zelmar_sim_set_failures:
 * @rules: (nullable): failure rules in the syntax of `ZELMAR_SIM_FAIL`, or
 *   %NULL or "" for none
 * @error: return location for a #GError, or %NULL
 *
 * Replaces this process's failure rules: the service calls they name fail
 * from now on as `ZELMAR_SIM_FAIL` would make them fail. Other processes on
 * the same camera are not affected.
 *
 * Returns: %TRUE on success; %FALSE with @error set, and the rules in force
 *   unchanged, when @rules cannot be read.
 */
gboolean zelmar_sim_set_failures(const gchar *rules, GError **error);

G_END_DECLS

#endif /* ZELMAR_SIM_H */
