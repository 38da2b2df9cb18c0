/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* libyxptz: pan, tilt and zoom control for applications on a network camera.
 *
 * The library checks every argument, converts 16.16 fixed-point values into
 * the units of the camera's PTZ service, calls the service and converts its
 * answers back. Every call is synchronous and runs on the caller's thread;
 * the library starts no thread and has no main loop.
 *
 * Conventions, which every function below follows unless its documentation
 * says otherwise:
 * - A function that can fail takes a GError ** as its last argument, which
 *   may be NULL. It reports a failure by its failure value (FALSE, NULL or
 *   -1) and, when the argument is not NULL, an error in the YX_PTZ_ERROR
 *   domain. An error argument that already holds an error is a programming
 *   error: the call emits a GLib critical naming itself (log domain
 *   "yxptz", like every message of the library) and returns its failure
 *   value without doing anything else.
 * - Video channels are numbered from 1 to yx_ptz_get_num_video_channels().
 * - Enumerations travel as plain 32-bit integers.
 * - yx_ptz_create() and yx_ptz_destroy() may be called from any thread and
 *   are serialised with each other. Every other call may be made from any
 *   thread while the library is started (after a yx_ptz_create() that
 *   returned TRUE), but none while the first yx_ptz_create() or the last
 *   yx_ptz_destroy() is running: the handlers they create and free are read
 *   without a lock.
 */
#ifndef YXPTZ_H
#define YXPTZ_H

#include <glib.h>

#include "yxptz-version.h"

G_BEGIN_DECLS

/**
 * YX_PTZ_API:
 *
 * Marks a function that libyxptz.so.1 exports. Applications need not use it.
 */
#if defined(YXPTZ_COMPILATION)
#define YX_PTZ_API __attribute__((visibility("default")))
#else
#define YX_PTZ_API
#endif

/**
 * YX_PTZ_NOEXCEPT:
 *
 * Declares, in C++, that a function of the library throws no exception.
 * Empty in C.
 */
#ifdef __cplusplus
#define YX_PTZ_NOEXCEPT noexcept
#else
#define YX_PTZ_NOEXCEPT
#endif

/* ---- Values -------------------------------------------------------------- */

/**
 * YXPTZFixed:
 *
 * A signed 16.16 fixed-point number: the value times 65536, so that 1.0 is
 * 0x00010000, 0.5 is 0x00008000 and -1.0 is 0xFFFF0000. The range is
 * -32768.0 to 32767.99998, the resolution 1/65536. Every coordinate, speed,
 * limit, zoom and field of view of the library has this type.
 */
typedef gint32 YXPTZFixed;

/**
 * YX_PTZ_MOVEMENT_NO_VALUE:
 *
 * The largest #YXPTZFixed (0x7FFFFFFF). Given to a movement setter in place
 * of a value, it leaves that motion out of the move.
 */
#define YX_PTZ_MOVEMENT_NO_VALUE ((YXPTZFixed)0x7FFFFFFF)

/**
 * YX_PTZ_FIXED_FROM_INT:
 * @i: a whole number from -32768 to 32767
 *
 * Gives the #YXPTZFixed of the whole number @i, for example
 * `YX_PTZ_FIXED_FROM_INT(45)` for 45 degrees and `YX_PTZ_FIXED_FROM_INT(-10)`
 * for -10. A multiplication, so that negative numbers are well defined; a
 * constant expression when @i is one. Outside -32768 to 32767 the value
 * does not fit and the result is undefined.
 *
 * Returns: @i times 65536, as a #YXPTZFixed
 */
#define YX_PTZ_FIXED_FROM_INT(i) ((YXPTZFixed)((YXPTZFixed)(i)*65536))

/**
 * YX_PTZ_FIXED_TO_DOUBLE:
 * @f: a #YXPTZFixed
 *
 * Gives the value of @f as a double, exactly: `YX_PTZ_FIXED_TO_DOUBLE(0x8000)`
 * is 0.5. A field that holds #YX_PTZ_MOVEMENT_NO_VALUE reads as
 * 32767.9999847; compare with #YX_PTZ_MOVEMENT_NO_VALUE before converting.
 *
 * Returns: @f divided by 65536, as a double
 */
#define YX_PTZ_FIXED_TO_DOUBLE(f) ((double)(f) / 65536.0)

/**
 * yx_ptz_fixed_from_double:
 * @value: a number, for example degrees
 *
 * Gives the #YXPTZFixed nearest to @value: @value times 65536, rounded to
 * the nearest whole number with halves away from zero (0.5 / 65536 gives 1,
 * -0.5 / 65536 gives -1). NaN gives 0. Values beyond the range saturate:
 * those below -32768.0 give 0x80000000 (-32768.0), and those that would
 * round to 0x7FFFFFFF or more give 0x7FFFFFFE (32767.99997), one below
 * #YX_PTZ_MOVEMENT_NO_VALUE, so that a value that is too large never turns
 * into "no motion". It needs no library call and no math library: it is
 * defined in this header.
 *
 * Thread safety: any thread, at any time.
 *
 * Returns: the nearest #YXPTZFixed
 */
static inline YXPTZFixed yx_ptz_fixed_from_double(double value)
{
    /* Exact: a multiplication by a power of two (infinite when too large). */
    double scaled = value * 65536.0;
    YXPTZFixed whole;
    double fraction;

    if (scaled >= 2147483646.0)
        return G_MAXINT32 - 1;
    if (scaled <= -2147483648.0)
        return G_MININT32;
    if (!(scaled > -2147483648.0)) /* NaN compares false with everything */
        return 0;
    /* Truncated towards zero, then the exact remainder rounds away from zero. */
    whole = (YXPTZFixed)scaled;
    fraction = scaled - (double)whole;
    if (fraction >= 0.5)
        whole += 1;
    else if (fraction <= -0.5)
        whole -= 1;
    return whole;
}

/* ---- Errors -------------------------------------------------------------- */

/**
 * YX_PTZ_ERROR:
 *
 * The error domain of the library, the quark of "YXPTZError". Its codes are
 * those of #YXPTZErrorCode.
 */
#define YX_PTZ_ERROR (yx_ptz_error_quark())

/**
 * YXPTZErrorCode:
 * @YX_PTZ_ERROR_LIBRARY: the library as a whole: it could not be started or
 *   shut down cleanly, it is not started, or the application's name could
 *   not be read from its package.conf
 * @YX_PTZ_ERROR_INSTANCE: a part of the library, or a movement record, does
 *   not exist (or exists already) when the call needs the opposite
 * @YX_PTZ_ERROR_PARAMETER: an argument is not acceptable; the message names it
 * @YX_PTZ_ERROR_CONTROL_QUEUE: the PTZ service failed a control-queue or
 *   user-group call
 * @YX_PTZ_ERROR_MOVEMENT: the PTZ service failed a move, a query or the
 *   capability list
 * @YX_PTZ_ERROR_PRESET: the PTZ service failed a preset call
 *
 * The codes of the #YX_PTZ_ERROR domain. An error of codes 4 to 6 carries
 * the PTZ service's own message; when the service failed without giving
 * one, the message is "The PTZ service failed without giving a reason".
 */
typedef enum {
    YX_PTZ_ERROR_LIBRARY = 1,
    YX_PTZ_ERROR_INSTANCE = 2,
    YX_PTZ_ERROR_PARAMETER = 3,
    YX_PTZ_ERROR_CONTROL_QUEUE = 4,
    YX_PTZ_ERROR_MOVEMENT = 5,
    YX_PTZ_ERROR_PRESET = 6
} YXPTZErrorCode;

/**
 * yx_ptz_error_quark:
 *
 * Gives the quark of the library's error domain, #YX_PTZ_ERROR.
 *
 * Thread safety: any thread, at any time.
 *
 * Returns: the quark of "YXPTZError"
 */
YX_PTZ_API GQuark yx_ptz_error_quark(void) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_error_propagate:
 * @error: (out) (optional) (nullable): where to put the converted error, or %NULL
 * @service_error: (transfer full) (nullable): an error of the PTZ service, or %NULL
 * @code: the #YXPTZErrorCode to give the converted error
 *
 * Converts an error of the PTZ service into the library's domain. When
 * @service_error is not %NULL, sets @error (unless it is %NULL) to an error
 * of #YX_PTZ_ERROR with @code and the message of @service_error, and frees
 * @service_error. A %NULL @service_error leaves @error untouched.
 *
 * Unlike the other functions it does not check whether @error already holds
 * an error.
 *
 * Thread safety: any thread, at any time.
 */
YX_PTZ_API void yx_ptz_error_propagate(GError **error, GError *service_error,
                                       gint code) YX_PTZ_NOEXCEPT;

/* ---- Coordinate spaces and kinds ------------------------------------------ */

/**
 * YXPTZMovementPanTiltSpace:
 *
 * The space of pan and tilt values: `YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS` (0),
 * where 1.0 is a full turn of 360 degrees, or
 * `YX_PTZ_MOVEMENT_PAN_TILT_DEGREE` (1), degrees.
 */
typedef gint32 YXPTZMovementPanTiltSpace;
enum { YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS = 0, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE = 1 };

/**
 * YXPTZMovementPanTiltSpeedSpace:
 *
 * The space of speeds: only `YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS` (0),
 * where 1.0 is the PTZ service's full speed (its speed 100.0).
 */
typedef gint32 YXPTZMovementPanTiltSpeedSpace;
enum { YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS = 0 };

/**
 * YXPTZMovementZoomSpace:
 *
 * The space of zoom values: `YX_PTZ_MOVEMENT_ZOOM_UNITLESS` (0), where 1.0 is
 * the top of the channel's zoom range (zoom step 9999, or 19999 on a channel
 * with the wide zoom range), or `YX_PTZ_MOVEMENT_ZOOM_NATIVE` (1), the PTZ
 * service's own zoom value.
 */
typedef gint32 YXPTZMovementZoomSpace;
enum { YX_PTZ_MOVEMENT_ZOOM_UNITLESS = 0, YX_PTZ_MOVEMENT_ZOOM_NATIVE = 1 };

/**
 * YXPTZPresetMovementSpace:
 *
 * The speed space of preset and home moves: only
 * `YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS` (0), where 1.0 is the PTZ
 * service's full speed.
 */
typedef gint32 YXPTZPresetMovementSpace;
enum { YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS = 0 };

/**
 * YXPTZMoveKind:
 *
 * The kind of one motion (pan, tilt or zoom) of a move, as a movement record
 * holds it: `YX_PTZ_MOVE_KIND_NONE` (0), the motion does not take place;
 * `YX_PTZ_MOVE_KIND_ABSOLUTE` (1), move to the value;
 * `YX_PTZ_MOVE_KIND_RELATIVE` (2), move by the value;
 * `YX_PTZ_MOVE_KIND_CONTINUOUS` (3), move continuously with the value as the
 * speed.
 */
typedef gint32 YXPTZMoveKind;
enum {
    YX_PTZ_MOVE_KIND_NONE = 0,
    YX_PTZ_MOVE_KIND_ABSOLUTE = 1,
    YX_PTZ_MOVE_KIND_RELATIVE = 2,
    YX_PTZ_MOVE_KIND_CONTINUOUS = 3
};

/* ---- Opaque records --------------------------------------------------------- */

/**
 * YXPTZControlQueueGroup:
 *
 * The application's user group of the PTZ service, under the application's
 * name. Every call that acts on a channel for the application takes it. The
 * library owns it: do not free it, and do not use it after the library is
 * shut down.
 */
typedef struct _YXPTZControlQueueGroup YXPTZControlQueueGroup;

/**
 * YXPTZMovement:
 *
 * One absolute, relative or continuous move, filled by a movement setter and
 * sent by a movement command as often as needed. The application owns it
 * and frees it with one of the movement destroy functions, or lets
 * `g_autoptr(YXPTZMovement)` free it.
 */
typedef struct _YXPTZMovement YXPTZMovement;

/**
 * YXPTZCallback:
 * @user_data: the data given with the callback
 *
 * A completion callback. No call accepts one yet: every call that takes a
 * callback requires %NULL and returns when the PTZ service has answered.
 */
typedef void (*YXPTZCallback)(gpointer user_data);

/* ---- Library lifecycle ------------------------------------------------------ */

/**
 * yx_ptz_create:
 * @error: return location for a #GError, or %NULL
 *
 * Starts the library, or counts one more user when it is started already.
 * Starting binds the library to the PTZ service, records the number of video
 * channels, registers the application (key APPNAME of its package.conf) as a
 * user group of the service, probes every channel's PTZ capabilities, and
 * prepares the preset calls. Balance every successful call with
 * yx_ptz_destroy().
 *
 * A failed start-up leaves the library not started, with nothing left
 * behind in the library or the service; it may be tried again. It fails
 * with code 1, "The YX PTZ lib could not be initialized", when the PTZ
 * service cannot be started or answers a channel count of 0 during
 * start-up; with code 1, "Could not get the name of the application from
 * package.conf", when APPNAME cannot be read; with code 2, "Could not create
 * the movement handler. There are no video channels or view areas with PTZ
 * functionality enabled.", when no channel has PTZ (also on a camera without
 * channels); with code 4 and the service's message when the service refuses
 * the user group.
 *
 * Thread safety: any thread; serialised with itself and yx_ptz_destroy().
 *
 * Returns: %TRUE when the library is started
 */
YX_PTZ_API gboolean yx_ptz_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_destroy:
 * @error: return location for a #GError, or %NULL
 *
 * Counts one user less and, when none is left, shuts the library down:
 * removes the application's user group from the PTZ service, frees the
 * library's state and releases the service. Every step runs even when an
 * earlier one failed, so the library is shut down after the last call
 * whatever it returns.
 *
 * Fails with code 1, "The YX PTZ lib could not be cleaned up correctly",
 * when a step of the shut-down failed or the library was not started.
 *
 * Thread safety: any thread; serialised with itself and yx_ptz_create(). No
 * other call may run while the last yx_ptz_destroy() does.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_destroy(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_get_num_video_channels:
 * @error: return location for a #GError, or %NULL
 *
 * Gives the number of video channels that the PTZ service reported at
 * start-up. Fails with code 1, "The YX PTZ lib is not initialized", when the
 * library is not started.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the number of channels, or -1 on failure
 */
YX_PTZ_API gint yx_ptz_get_num_video_channels(GError **error) YX_PTZ_NOEXCEPT;

/* ---- Control queue ------------------------------------------------------------ */

/**
 * YXPTZControlQueueRequest:
 *
 * A request of yx_ptz_control_queue_request() about the application's place
 * in a channel's control queue: `YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL` (0),
 * ask for control (join the queue, or keep one's place);
 * `YX_PTZ_CONTROL_QUEUE_DROP_CONTROL` (1), leave the queue, giving up control
 * if held; `YX_PTZ_CONTROL_QUEUE_QUERY_POSITION` (2), report one's place
 * without changing it; `YX_PTZ_CONTROL_QUEUE_POLL` (3), renew one's place (a
 * holder that stops polling loses control).
 */
typedef gint32 YXPTZControlQueueRequest;
enum {
    YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL = 0,
    YX_PTZ_CONTROL_QUEUE_DROP_CONTROL = 1,
    YX_PTZ_CONTROL_QUEUE_QUERY_POSITION = 2,
    YX_PTZ_CONTROL_QUEUE_POLL = 3
};

/**
 * yx_ptz_control_queue_create:
 * @error: return location for a #GError, or %NULL
 *
 * Creates the control-queue part of the library, which records the channel
 * count for yx_ptz_control_queue_request(). yx_ptz_create() calls it; an
 * application does not need to. Succeeds also when the part exists already,
 * changing nothing.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_control_queue_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_control_queue_destroy:
 * @error: return location for a #GError, or %NULL
 *
 * Destroys the control-queue part of the library and has the PTZ service
 * remove the application's user group. yx_ptz_destroy() calls it.
 *
 * Fails with code 2, "The PTZ control queue instance is not created", when
 * the part does not exist; with code 4 and the service's message when the
 * service refuses to remove the group, in which case the part and the group
 * are gone from the library all the same.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_control_queue_destroy(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_control_queue_create_app_group_instance:
 * @app_name: the name of the user group, usually the application's name
 * @error: return location for a #GError, or %NULL
 *
 * Has the PTZ service add a user group named @app_name and keeps it as the
 * application's group. yx_ptz_create() calls it with the application's
 * APPNAME. The group keeps its own copy of @app_name.
 *
 * Fails with code 2 when the control-queue part does not exist ("The PTZ
 * control queue instance is not created") or the group exists already ("The
 * application group instance is already created"); with code 3, "Invalid
 * application name", when @app_name is %NULL; with code 4 and the service's
 * message when the service refuses the group. After a failure there is no
 * new group and the call may be repeated.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: (transfer none) (nullable): the new group, owned by the library,
 *   or %NULL on failure
 */
YX_PTZ_API YXPTZControlQueueGroup *
yx_ptz_control_queue_create_app_group_instance(const gchar *app_name,
                                               GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_control_queue_get_app_group_instance:
 * @error: return location for a #GError, or %NULL
 *
 * Gives the application's user group, to pass to the calls that act on a
 * channel for the application. It is the same pointer on every call.
 *
 * Fails with code 2 when the library is not started: "The PTZ control queue
 * instance is not created" or "The application group instance is not
 * created".
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: (transfer none) (nullable): the group, owned by the library, or
 *   %NULL on failure
 */
YX_PTZ_API YXPTZControlQueueGroup *
yx_ptz_control_queue_get_app_group_instance(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_control_queue_request:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @request: a #YXPTZControlQueueRequest
 * @queue_pos: (out): filled in by the PTZ service: the group's place in the
 *   queue (1 holds control)
 * @time_to_pos_one: (out): filled in by the PTZ service: how long, at most,
 *   until the group holds control
 * @poll_time: (out): filled in by the PTZ service: the time left to poll again
 * @error: return location for a #GError, or %NULL
 *
 * Sends the PTZ service a request about @group's place in the control queue
 * of @channel. The three out arguments go to the service unchanged; the
 * service decides what it writes there and in which unit.
 *
 * Fails with code 2, "The PTZ control queue instance is not created", when
 * the library is not started; with code 3 when @group is %NULL, @channel is
 * out of range ("The video channel is out of range"), @request is not one of
 * the four ("Invalid request") or an out argument is %NULL; with code 4 and
 * the service's message when the service fails the request. A call that
 * fails before reaching the service leaves the out arguments untouched.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_control_queue_request(YXPTZControlQueueGroup *group, gint channel,
                                                 YXPTZControlQueueRequest request,
                                                 gint32 *queue_pos, gint32 *time_to_pos_one,
                                                 gint32 *poll_time, GError **error) YX_PTZ_NOEXCEPT;

/* ---- Movement handler ---------------------------------------------------------- */

/**
 * yx_ptz_movement_handler_create:
 * @error: return location for a #GError, or %NULL
 *
 * Creates the movement part of the library: probes every channel's PTZ
 * capabilities, fixes each channel's zoom range and sets every coordinate
 * space to its default. yx_ptz_create() calls it; an application does not
 * need to. A channel whose probe fails counts as a channel without PTZ.
 *
 * Fails with code 2, "Could not create the movement handler. There are no
 * video channels or view areas with PTZ functionality enabled.", when no
 * channel has PTZ. When the part exists already it returns %FALSE without
 * an error and changes nothing.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: %TRUE when the part was created
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_destroy:
 * @error: return location for a #GError, or %NULL
 *
 * Destroys the movement part of the library; the coordinate spaces return
 * to their defaults. yx_ptz_destroy() calls it. Fails with code 2, "The PTZ
 * movement handler instance is not created", when the part does not exist.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_destroy(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_set_absolute_spaces:
 * @pan_tilt_space: a #YXPTZMovementPanTiltSpace
 * @pan_tilt_speed_space: a #YXPTZMovementPanTiltSpeedSpace
 * @zoom_space: a #YXPTZMovementZoomSpace
 * @error: return location for a #GError, or %NULL
 *
 * Sets the spaces in which yx_ptz_absolute_movement_set_pan_tilt_zoom()
 * takes its values from now on; records filled earlier keep their values.
 * The defaults are degrees for pan and tilt, and unit-less speed and zoom.
 * The movement setters accept only the unit-less zoom space.
 *
 * Fails with code 2, "The PTZ movement handler instance is not created",
 * when the library is not started; with code 3 for a value out of range
 * ("The pan_tilt_space is out of range", "The pan_tilt_speed_space is out of
 * range", "The zoom_space is out of range", checked in that order). A failed
 * call changes nothing. It sets its error even when @error already holds
 * one, which GLib reports as a warning.
 *
 * Thread safety: any thread while the library is started; the three values
 * are stored together.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_set_absolute_spaces(
    YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
    YXPTZMovementZoomSpace zoom_space, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_set_relative_spaces:
 * @pan_tilt_space: a #YXPTZMovementPanTiltSpace
 * @pan_tilt_speed_space: a #YXPTZMovementPanTiltSpeedSpace
 * @zoom_space: a #YXPTZMovementZoomSpace
 * @error: return location for a #GError, or %NULL
 *
 * Sets the spaces in which yx_ptz_relative_movement_set_pan_tilt_zoom()
 * takes its values; otherwise as
 * yx_ptz_movement_handler_set_absolute_spaces().
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_set_relative_spaces(
    YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
    YXPTZMovementZoomSpace zoom_space, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_set_continuous_spaces:
 * @pan_tilt_speed_space: a #YXPTZMovementPanTiltSpeedSpace
 * @error: return location for a #GError, or %NULL
 *
 * Sets the speed space in which
 * yx_ptz_continuous_movement_set_pan_tilt_zoom() takes its speeds. Fails
 * with code 2 when the library is not started, with code 3, "The
 * pan_tilt_speed_space is out of range", for a value other than 0; otherwise
 * as yx_ptz_movement_handler_set_absolute_spaces().
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_set_continuous_spaces(
    YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_abs_pan_tilt_space:
 *
 * Gives the pan/tilt space of absolute moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (degrees) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementPanTiltSpace yx_ptz_movement_handler_get_abs_pan_tilt_space(void)
    YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_abs_pan_tilt_speed_space:
 *
 * Gives the speed space of absolute moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (unit-less) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_abs_pan_tilt_speed_space(void)
    YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_abs_zoom_space:
 *
 * Gives the zoom space of absolute moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (unit-less) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementZoomSpace yx_ptz_movement_handler_get_abs_zoom_space(void) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_rel_pan_tilt_space:
 *
 * Gives the pan/tilt space of relative moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (degrees) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementPanTiltSpace yx_ptz_movement_handler_get_rel_pan_tilt_space(void)
    YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_rel_pan_tilt_speed_space:
 *
 * Gives the speed space of relative moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (unit-less) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_rel_pan_tilt_speed_space(void)
    YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_rel_zoom_space:
 *
 * Gives the zoom space of relative moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (unit-less) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementZoomSpace yx_ptz_movement_handler_get_rel_zoom_space(void) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_cont_pan_tilt_speed_space:
 *
 * Gives the speed space of continuous moves.
 *
 * Thread safety: any thread.
 *
 * Returns: the current setting, or its default (unit-less) when the library
 *   is not started
 */
YX_PTZ_API YXPTZMovementPanTiltSpeedSpace
yx_ptz_movement_handler_get_cont_pan_tilt_speed_space(void) YX_PTZ_NOEXCEPT;

/* ---- Movement commands ----------------------------------------------------------- */

/**
 * YXPTZInvoke2InvokeType:
 * @invoke_type: an invoke type of the library
 *
 * Maps an invoke type of the library to the PTZ service's. Every value maps
 * to 0; the calls that take an invoke type accept only 0.
 *
 * Thread safety: any thread, at any time.
 *
 * Returns: the service's invoke type, 0
 */
YX_PTZ_API gint32 YXPTZInvoke2InvokeType(gint32 invoke_type) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_absolute_move:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @movement: a record filled by yx_ptz_absolute_movement_set_pan_tilt_zoom()
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Moves @channel to the position in @movement on behalf of @group, at the
 * record's speed. The unit-less zoom of the record is scaled to the
 * channel's zoom range here. The record is only read and may be sent again.
 * The call returns when the PTZ service has accepted or refused the move,
 * not when the camera arrives.
 *
 * Fails with code 2, "The PTZ movement handler instance is not created",
 * when the library is not started; this is checked before @error, so it is
 * set even into an @error that holds one already. Fails with code 3 when
 * @channel is out of range, @movement or @group is %NULL, or the invoke
 * type, callback or user data is not 0/%NULL (checked in that order, each
 * message naming its argument); with code 5 and the service's message when
 * the service refuses the move.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_absolute_move(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_relative_move:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @movement: a record filled by yx_ptz_relative_movement_set_pan_tilt_zoom()
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Moves @channel by the amounts in @movement; otherwise as
 * yx_ptz_movement_handler_absolute_move().
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_relative_move(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_continuous_start:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @movement: a record filled by yx_ptz_continuous_movement_set_pan_tilt_zoom()
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Starts moving @channel continuously at the speeds in @movement; the
 * motions go on until they are stopped (see
 * yx_ptz_movement_handler_continuous_stop()) or the camera meets a limit.
 * Otherwise as yx_ptz_movement_handler_absolute_move().
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_continuous_start(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_continuous_stop:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @stop_pan_tilt: whether to stop the pan and tilt motions
 * @stop_zoom: whether to stop the zoom motion
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Stops the continuous motions of @channel that the two flags select (any
 * non-zero value counts as %TRUE); with both %FALSE the PTZ service is still
 * asked, and nothing stops.
 *
 * Fails as yx_ptz_movement_handler_absolute_move() does, except that
 * @group is checked before @channel.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_continuous_stop(YXPTZControlQueueGroup *group,
                                                            gint channel, gboolean stop_pan_tilt,
                                                            gboolean stop_zoom, gint32 invoke_type,
                                                            YXPTZCallback callback_func,
                                                            gpointer user_data,
                                                            GError **error) YX_PTZ_NOEXCEPT;

/* ---- Queries ------------------------------------------------------------------------ */

/**
 * YXPTZStatus:
 * @pan: the pan, in the requested pan/tilt space
 * @pan_aux: the PTZ service's word about the pan motion, passed through
 *   unchanged (on the virtual camera: 0 at rest, 1 towards a target, 2
 *   continuous)
 * @tilt: the tilt, in the requested pan/tilt space
 * @tilt_aux: the service's word about the tilt motion, passed through
 * @zoom: the zoom, in the requested zoom space
 * @zoom_aux: the service's word about the zoom motion, passed through
 * @aux: a field of the service, passed through unchanged
 *
 * The position of a channel, from yx_ptz_movement_handler_get_ptz_status().
 * The caller owns it and frees it with g_free() (or declares it
 * `g_autofree`).
 */
typedef struct {
    YXPTZFixed pan;
    guint32 pan_aux;
    YXPTZFixed tilt;
    guint32 tilt_aux;
    YXPTZFixed zoom;
    guint32 zoom_aux;
    guint64 aux;
} YXPTZStatus;

/**
 * YXPTZLimits:
 * @min_pan: the lower pan limit, in the requested pan/tilt space
 * @max_pan: the upper pan limit
 * @min_tilt: the lower tilt limit
 * @max_tilt: the upper tilt limit
 * @min_zoom: the lower zoom limit, unit-less
 * @max_zoom: the upper zoom limit, unit-less
 *
 * The limits of a channel, from yx_ptz_movement_handler_get_ptz_limits(), in
 * the order in which the PTZ service gives them. The caller owns the record
 * and frees it with g_free() (or declares it `g_autofree`).
 */
typedef struct {
    YXPTZFixed min_pan;
    YXPTZFixed max_pan;
    YXPTZFixed min_tilt;
    YXPTZFixed max_tilt;
    YXPTZFixed min_zoom;
    YXPTZFixed max_zoom;
} YXPTZLimits;

/**
 * yx_ptz_movement_handler_get_ptz_status:
 * @channel: the video channel, from 1
 * @pan_tilt_space: the #YXPTZMovementPanTiltSpace of the answer
 * @zoom_space: the #YXPTZMovementZoomSpace of the answer
 * @status: (out) (transfer full): must point to %NULL; on success it points
 *   to a new record, to be freed with g_free()
 * @error: return location for a #GError, or %NULL
 *
 * Reads the position of @channel in the given spaces. The spaces are
 * arguments: the settings for moves play no part.
 *
 * Fails with code 3, "The returning status struct must be set to NULL",
 * when *@status is not %NULL; with code 2 when the library is not started;
 * with code 3 when @channel is out of range; with code 5 and the service's
 * message when the PTZ service fails the query, or "The PTZ service answered
 * without a result" when it gives no position; with code 3 when a space is
 * not valid ("The YXPTZMovementPanTiltSpace is not valid", "The
 * YXPTZMovementZoomSpace is not valid"), which is found only after the
 * service has answered. On failure *@status stays %NULL and nothing is left
 * allocated.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_get_ptz_status(gint channel,
                                                           YXPTZMovementPanTiltSpace pan_tilt_space,
                                                           YXPTZMovementZoomSpace zoom_space,
                                                           YXPTZStatus **status,
                                                           GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_ptz_limits:
 * @channel: the video channel, from 1
 * @pan_tilt_space: the #YXPTZMovementPanTiltSpace of the answer
 * @zoom_space: must be `YX_PTZ_MOVEMENT_ZOOM_UNITLESS`
 * @limits: (out) (transfer full): must point to %NULL; on success it points
 *   to a new record, to be freed with g_free()
 * @error: return location for a #GError, or %NULL
 *
 * Reads the limits of @channel. Fails as
 * yx_ptz_movement_handler_get_ptz_status() does ("The returning limits
 * struct must be set to NULL" when *@limits is not %NULL); the native zoom
 * space is refused with code 3, "The YXPTZMovementZoomSpace is not valid".
 * On failure *@limits stays %NULL.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_get_ptz_limits(gint channel,
                                                           YXPTZMovementPanTiltSpace pan_tilt_space,
                                                           YXPTZMovementZoomSpace zoom_space,
                                                           YXPTZLimits **limits,
                                                           GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_fov:
 * @channel: the video channel, from 1
 * @h_fov: (out): the horizontal field of view, in the PTZ service's unit
 *   (degrees on the virtual camera)
 * @v_fov: (out): the vertical field of view, in the same unit
 * @error: return location for a #GError, or %NULL
 *
 * Reads the field of view of @channel at its current zoom.
 *
 * Fails with code 3 when @h_fov or @v_fov is %NULL ("The h_fov parameter is
 * not valid", "The v_fov parameter is not valid"); with code 2 when the
 * library is not started; with code 3 when @channel is out of range; with
 * code 5 and the service's message when the PTZ service fails, or "The PTZ
 * service answered without a result" when it gives no answer. On failure
 * neither value is written.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_get_fov(gint channel, YXPTZFixed *h_fov,
                                                    YXPTZFixed *v_fov,
                                                    GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_is_ptz_moving:
 * @channel: the video channel, from 1
 * @is_moving: (out): filled in by the PTZ service: whether the camera moves
 * @error: return location for a #GError, or %NULL
 *
 * Asks the PTZ service whether @channel is moving.
 *
 * Fails with code 2 when the library is not started; with code 3 when
 * @channel is out of range or @is_moving is %NULL ("The is_moving parameter
 * is not valid"); with code 5 and the service's message when the service
 * fails the query.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_movement_handler_is_ptz_moving(gint channel, gboolean *is_moving,
                                                          GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_handler_get_move_capabilities:
 * @channel: the video channel, from 1
 * @error: return location for a #GError, or %NULL
 *
 * Lists the kinds of move that @channel supports, by name, in this order:
 * "YX_PTZ_MOVE_ABS_PAN", "YX_PTZ_MOVE_REL_PAN", "YX_PTZ_MOVE_CONT_PAN",
 * "YX_PTZ_MOVE_ABS_TILT", "YX_PTZ_MOVE_REL_TILT", "YX_PTZ_MOVE_CONT_TILT",
 * "YX_PTZ_MOVE_ABS_ZOOM", "YX_PTZ_MOVE_REL_ZOOM", "YX_PTZ_MOVE_CONT_ZOOM".
 * Free the list with `g_list_free_full (list, g_free)`.
 *
 * A channel that supports none gives an empty list: %NULL without an error.
 * A failure gives %NULL with an error: code 2 when the library is not
 * started, code 3 when @channel is out of range, code 5 and the service's
 * message when the PTZ service fails the query.
 *
 * Thread safety: any thread while the library is started; each call builds
 * a list of its own.
 *
 * Returns: (transfer full) (element-type utf8) (nullable): the names, or
 *   %NULL
 */
YX_PTZ_API GList *yx_ptz_movement_handler_get_move_capabilities(gint channel,
                                                                GError **error) YX_PTZ_NOEXCEPT;

/* ---- Movement records ----------------------------------------------------------------- */

/**
 * yx_ptz_absolute_movement_create:
 * @error: return location for a #GError, or %NULL
 *
 * Creates a record for absolute moves, filled with
 * yx_ptz_absolute_movement_set_pan_tilt_zoom(). A new record moves nothing.
 * It does not need the library to be started.
 *
 * Thread safety: any thread.
 *
 * Returns: (transfer full) (nullable): the new record, %NULL only when
 *   @error already holds an error
 */
YX_PTZ_API YXPTZMovement *yx_ptz_absolute_movement_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_relative_movement_create:
 * @error: return location for a #GError, or %NULL
 *
 * Creates a record for relative moves; as
 * yx_ptz_absolute_movement_create().
 *
 * Thread safety: any thread.
 *
 * Returns: (transfer full) (nullable): the new record
 */
YX_PTZ_API YXPTZMovement *yx_ptz_relative_movement_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_continuous_movement_create:
 * @error: return location for a #GError, or %NULL
 *
 * Creates a record for continuous moves; as
 * yx_ptz_absolute_movement_create().
 *
 * Thread safety: any thread.
 *
 * Returns: (transfer full) (nullable): the new record
 */
YX_PTZ_API YXPTZMovement *yx_ptz_continuous_movement_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_absolute_movement_destroy:
 * @movement: (transfer full) (nullable): a record of any kind
 * @error: return location for a #GError, or %NULL
 *
 * Frees a movement record; any of the three destroy functions frees a
 * record of any kind. Fails with code 2, "The PTZ movement object is not
 * created", when @movement is %NULL.
 *
 * Thread safety: any thread, once no other thread uses the record.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_absolute_movement_destroy(YXPTZMovement *movement,
                                                     GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_relative_movement_destroy:
 * @movement: (transfer full) (nullable): a record of any kind
 * @error: return location for a #GError, or %NULL
 *
 * Frees a movement record; as yx_ptz_absolute_movement_destroy().
 *
 * Thread safety: any thread, once no other thread uses the record.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_relative_movement_destroy(YXPTZMovement *movement,
                                                     GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_continuous_movement_destroy:
 * @movement: (transfer full) (nullable): a record of any kind
 * @error: return location for a #GError, or %NULL
 *
 * Frees a movement record; as yx_ptz_absolute_movement_destroy().
 *
 * Thread safety: any thread, once no other thread uses the record.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_continuous_movement_destroy(YXPTZMovement *movement,
                                                       GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_absolute_movement_set_pan_tilt_zoom:
 * @movement: the record to fill
 * @pan: the pan to move to, in the absolute pan/tilt space, or
 *   #YX_PTZ_MOVEMENT_NO_VALUE to leave the pan alone
 * @tilt: the tilt to move to, likewise
 * @speed: the speed, unit-less (1.0 is full speed); every value is taken,
 *   #YX_PTZ_MOVEMENT_NO_VALUE included
 * @zoom: the unit-less zoom to move to, or #YX_PTZ_MOVEMENT_NO_VALUE to leave
 *   the zoom alone
 * @unused: must be #YX_PTZ_MOVEMENT_NO_VALUE
 * @error: return location for a #GError, or %NULL
 *
 * Fills @movement with an absolute move, converted at once from the current
 * absolute spaces (see yx_ptz_movement_handler_set_absolute_spaces()) into
 * the PTZ service's units: a later change of the spaces does not change the
 * record. Values are not range-checked: the camera keeps a move within its
 * limits. Works also when the library is not started (in the default
 * spaces).
 *
 * Fails with code 2, "The PTZ movement object is not created", when
 * @movement is %NULL; with code 3, "The zoom space is not valid", when the
 * absolute zoom space is the native one, which leaves the record without
 * pan, tilt and zoom; with code 3, "The unused parameter must be set to
 * YX_PTZ_MOVEMENT_NO_VALUE", after the record was filled all the same. A
 * failed call may thus have written part of the record; fill it again
 * before sending it.
 *
 * Thread safety: any thread; a record must not be filled while another
 * thread uses it. The three space settings are read one after the other, so
 * a concurrent change of the spaces may give a mix of old and new ones.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_absolute_movement_set_pan_tilt_zoom(YXPTZMovement *movement,
                                                               YXPTZFixed pan, YXPTZFixed tilt,
                                                               YXPTZFixed speed, YXPTZFixed zoom,
                                                               YXPTZFixed unused,
                                                               GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_relative_movement_set_pan_tilt_zoom:
 * @movement: the record to fill
 * @pan: the pan to move by, in the relative pan/tilt space, or
 *   #YX_PTZ_MOVEMENT_NO_VALUE to leave the pan alone
 * @tilt: the tilt to move by, likewise
 * @speed: the speed, unit-less (1.0 is full speed)
 * @zoom: the unit-less zoom to move by, or #YX_PTZ_MOVEMENT_NO_VALUE
 * @unused: must be #YX_PTZ_MOVEMENT_NO_VALUE
 * @error: return location for a #GError, or %NULL
 *
 * Fills @movement with a relative move in the current relative spaces (see
 * yx_ptz_movement_handler_set_relative_spaces()); otherwise as
 * yx_ptz_absolute_movement_set_pan_tilt_zoom().
 *
 * Thread safety: any thread; a record must not be filled while another
 * thread uses it.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_relative_movement_set_pan_tilt_zoom(YXPTZMovement *movement,
                                                               YXPTZFixed pan, YXPTZFixed tilt,
                                                               YXPTZFixed speed, YXPTZFixed zoom,
                                                               YXPTZFixed unused,
                                                               GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_continuous_movement_set_pan_tilt_zoom:
 * @movement: the record to fill
 * @pan_speed: the pan speed, unit-less (1.0 is full speed, the sign gives the
 *   direction); 0 or #YX_PTZ_MOVEMENT_NO_VALUE leaves the pan alone
 * @tilt_speed: the tilt speed, likewise
 * @zoom_speed: the zoom speed, likewise
 * @cont_arg: passed to the PTZ service unchanged
 * @error: return location for a #GError, or %NULL
 *
 * Fills @movement with a continuous move, converted at once into the PTZ
 * service's units. Works also when the library is not started. Fails with
 * code 2, "The PTZ movement object is not created", when @movement is
 * %NULL; the record is then unchanged.
 *
 * Thread safety: any thread; a record must not be filled while another
 * thread uses it.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_continuous_movement_set_pan_tilt_zoom(
    YXPTZMovement *movement, YXPTZFixed pan_speed, YXPTZFixed tilt_speed, YXPTZFixed zoom_speed,
    gint32 cont_arg, GError **error) YX_PTZ_NOEXCEPT;

/* ---- Presets ---------------------------------------------------------------------------- */

/**
 * yx_ptz_preset_handler_create:
 * @error: return location for a #GError, or %NULL
 *
 * Creates the preset part of the library, which records the channel count
 * for the preset calls. yx_ptz_create() calls it; an application does not
 * need to. Succeeds also when the part exists already, changing nothing.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_create(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_destroy:
 * @error: return location for a #GError, or %NULL
 *
 * Destroys the preset part of the library; the presets stay in the PTZ
 * service. yx_ptz_destroy() calls it. Fails with code 2, "The PTZ preset
 * handler instance is not created", when the part does not exist.
 *
 * Thread safety: only while no other call of the library runs.
 *
 * Returns: %TRUE on success
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_destroy(GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_create_preset_name:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_name: the name of the new preset
 * @preset_number: (out): filled in by the PTZ service: the new preset's number
 * @error: return location for a #GError, or %NULL
 *
 * Stores the current position of @channel as a new preset named
 * @preset_name. The PTZ service decides which names it accepts.
 *
 * Fails with code 2, "The PTZ preset handler instance is not created", when
 * the library is not started; with code 3 when @group is %NULL, @channel is
 * out of range, or @preset_name or @preset_number is %NULL (checked in that
 * order, each message naming its argument); with code 6 and the service's
 * message when the service refuses the preset.
 *
 * Thread safety: any thread while the library is started; the library does
 * not serialise preset calls.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_create_preset_name(YXPTZControlQueueGroup *group,
                                                             gint channel, const gchar *preset_name,
                                                             gint32 *preset_number,
                                                             GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_remove_preset_number:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_number: the number of the preset; passed to the service unchecked
 * @error: return location for a #GError, or %NULL
 *
 * Removes a preset by number. Fails as
 * yx_ptz_preset_handler_create_preset_name() does.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_remove_preset_number(YXPTZControlQueueGroup *group,
                                                               gint channel, gint32 preset_number,
                                                               GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_remove_preset_name:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_name: the name of the preset
 * @error: return location for a #GError, or %NULL
 *
 * Removes a preset by name. Fails as
 * yx_ptz_preset_handler_create_preset_name() does.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_remove_preset_name(YXPTZControlQueueGroup *group,
                                                             gint channel, const gchar *preset_name,
                                                             GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_set_preset_number:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_number: the number of the preset; passed to the service unchecked
 * @preset_arg: passed to the PTZ service unchanged (0 on the virtual camera:
 *   store the current position)
 * @error: return location for a #GError, or %NULL
 *
 * Stores the current position of @channel in an existing preset, by number.
 * Fails as yx_ptz_preset_handler_create_preset_name() does.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_set_preset_number(YXPTZControlQueueGroup *group,
                                                            gint channel, gint32 preset_number,
                                                            gint32 preset_arg,
                                                            GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_set_preset_name:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_name: the name of the preset
 * @preset_arg: passed to the PTZ service unchanged
 * @error: return location for a #GError, or %NULL
 *
 * Stores the current position of @channel in an existing preset, by name.
 * Fails as yx_ptz_preset_handler_create_preset_name() does.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_set_preset_name(YXPTZControlQueueGroup *group,
                                                          gint channel, const gchar *preset_name,
                                                          gint32 preset_arg,
                                                          GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_query_presets:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @query_arg: passed to the PTZ service unchanged (0 on the virtual camera:
 *   every preset)
 * @error: return location for a #GError, or %NULL
 *
 * Lists the presets of @channel, in the PTZ service's order. Each entry is
 * the service's own record of a preset, a `ZelmarPreset` declared in
 * `<zelmar.h>`, the PTZ service's header (installed beside this one with
 * the virtual camera): its number, name and position. Free the list and its
 * entries with `g_list_free_full (list, g_free)`.
 *
 * A channel without presets gives an empty list: %NULL without an error. A
 * failure gives %NULL with an error: code 2 when the library is not
 * started, code 3 when @group is %NULL or @channel is out of range, code 6
 * and the service's message when the PTZ service fails the query.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: (transfer full) (element-type gpointer) (nullable): the presets,
 *   or %NULL
 */
YX_PTZ_API GList *yx_ptz_preset_handler_query_presets(YXPTZControlQueueGroup *group, gint channel,
                                                      gint32 query_arg,
                                                      GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_goto_preset_number:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_number: the number of the preset; passed to the service unchecked
 * @speed: the speed, unit-less (1.0 is full speed); not range-checked
 * @speed_space: must be `YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS`
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Moves @channel to a preset, by number. The call returns when the PTZ
 * service has accepted or refused the move, not when the camera arrives.
 *
 * Fails with code 2, "The PTZ preset handler instance is not created", when
 * the library is not started; with code 3 when @group is %NULL, @channel is
 * out of range, the invoke type, callback or user data is not 0/%NULL, or
 * @speed_space is not valid ("The YXPTZPresetMovementSpace is not valid"),
 * checked in that order; with code 6 and the service's message when the
 * service refuses the move.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_goto_preset_number(
    YXPTZControlQueueGroup *group, gint channel, gint32 preset_number, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_goto_preset_name:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @preset_name: the name of the preset
 * @speed: the speed, unit-less (1.0 is full speed); not range-checked
 * @speed_space: must be `YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS`
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Moves @channel to a preset, by name. Fails as
 * yx_ptz_preset_handler_goto_preset_number() does, and with code 3, "The
 * preset_name parameter is not valid", when @preset_name is %NULL (checked
 * after the channel).
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_goto_preset_name(
    YXPTZControlQueueGroup *group, gint channel, const gchar *preset_name, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_preset_handler_goto_home:
 * @group: the application's group
 * @channel: the video channel, from 1
 * @speed: the speed, unit-less (1.0 is full speed); not range-checked
 * @speed_space: must be `YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS`
 * @invoke_type: must be 0
 * @callback_func: (scope call) (nullable): must be %NULL
 * @user_data: (closure callback_func) (nullable): must be %NULL
 * @error: return location for a #GError, or %NULL
 *
 * Moves @channel to its home position. Fails as
 * yx_ptz_preset_handler_goto_preset_number() does.
 *
 * Thread safety: any thread while the library is started.
 *
 * Returns: the service's non-zero result on success, %FALSE on failure
 */
YX_PTZ_API gboolean yx_ptz_preset_handler_goto_home(YXPTZControlQueueGroup *group, gint channel,
                                                    YXPTZFixed speed,
                                                    YXPTZPresetMovementSpace speed_space,
                                                    gint32 invoke_type, YXPTZCallback callback_func,
                                                    gpointer user_data,
                                                    GError **error) YX_PTZ_NOEXCEPT;

/**
 * yx_ptz_movement_autoptr_free: (skip)
 * @movement: a record of any kind
 *
 * The cleanup function behind `g_autoptr(YXPTZMovement)`, which frees the
 * record when its variable goes out of scope. Defined here: it is not a
 * function of libyxptz.so.1.
 */
static inline void yx_ptz_movement_autoptr_free(YXPTZMovement *movement)
{
    yx_ptz_absolute_movement_destroy(movement, NULL);
}
G_DEFINE_AUTOPTR_CLEANUP_FUNC(YXPTZMovement, yx_ptz_movement_autoptr_free)

G_END_DECLS

#endif /* YXPTZ_H */
