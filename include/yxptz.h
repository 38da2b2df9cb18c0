/* libyxptz: pan, tilt and zoom control for applications on a network camera.
 *
 * The library checks every argument, converts 16.16 fixed-point values into
 * the units of the camera's PTZ service, calls the service and converts its
 * answers back. Every call is synchronous and runs on the caller's thread.
 *
 * Conventions:
 * - Every function that can fail takes a GError ** as its last argument,
 *   which may be NULL. Failures are reported in the YX_PTZ_ERROR domain.
 *   A slot that already holds an error is a programming error: the call
 *   emits a GLib critical naming itself and returns its failure value
 *   (FALSE, NULL or -1), unless its documentation says otherwise.
 * - Video channels are numbered from 1 to yx_ptz_get_num_video_channels().
 * - Enumerations travel as plain 32-bit integers.
 * - yx_ptz_create() and yx_ptz_destroy() may be called from any thread;
 *   they are serialised with each other. Every other call may be made from
 *   any thread while the library is started (after a yx_ptz_create() that
 *   returned TRUE), but none while the first yx_ptz_create() or the last
 *   yx_ptz_destroy() is running: the handlers they create and free are read
 *   without a lock.
 */
#ifndef YXPTZ_H
#define YXPTZ_H

#include <glib.h>

#include "yxptz-version.h"

G_BEGIN_DECLS

#if defined(YXPTZ_COMPILATION)
#define YX_PTZ_API __attribute__((visibility("default")))
#else
#define YX_PTZ_API
#endif

#ifdef __cplusplus
#define YX_PTZ_NOEXCEPT noexcept
#else
#define YX_PTZ_NOEXCEPT
#endif

/* ---- Values -------------------------------------------------------------- */

/* A signed 16.16 fixed-point number: value * 65536 (1.0 is 0x00010000). */
typedef gint32 YXPTZFixed;

/* The largest YXPTZFixed; marks a field that carries no value. */
#define YX_PTZ_MOVEMENT_NO_VALUE ((YXPTZFixed)0x7FFFFFFF)

/* ---- Errors -------------------------------------------------------------- */

/* The error domain of the library, the quark of "YXPTZError". */
#define YX_PTZ_ERROR (yx_ptz_error_quark())

/* The codes of YX_PTZ_ERROR. Codes 4 to 6 carry the service's own message. */
typedef enum {
    YX_PTZ_ERROR_LIBRARY = 1,       /* start-up, shut-down, not started */
    YX_PTZ_ERROR_INSTANCE = 2,      /* an object missing or already there */
    YX_PTZ_ERROR_PARAMETER = 3,     /* an argument that fails its check */
    YX_PTZ_ERROR_CONTROL_QUEUE = 4, /* the service failed a queue or group call */
    YX_PTZ_ERROR_MOVEMENT = 5,      /* the service failed a move or query */
    YX_PTZ_ERROR_PRESET = 6         /* the service failed a preset call */
} YXPTZErrorCode;

/* Returns the quark of the error domain. Any thread. */
YX_PTZ_API GQuark yx_ptz_error_quark(void) YX_PTZ_NOEXCEPT;

/* Converts a service error into the library's domain: when service_error is
 * not NULL, sets *error (if error is not NULL) to a YX_PTZ_ERROR with the given
 * code and the service error's message, then frees service_error. A NULL
 * service_error leaves *error untouched. No entry check. Any thread. */
YX_PTZ_API void yx_ptz_error_propagate(GError **error, GError *service_error,
                                       gint code) YX_PTZ_NOEXCEPT;

/* ---- Coordinate spaces and kinds ------------------------------------------ */

/* Pan/tilt space: unit-less (1.0 is 360 degrees) or degrees. */
typedef gint32 YXPTZMovementPanTiltSpace;
enum { YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS = 0, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE = 1 };

/* Pan/tilt speed space: unit-less only (1.0 is the service's speed 100.0). */
typedef gint32 YXPTZMovementPanTiltSpeedSpace;
enum { YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS = 0 };

/* Zoom space: unit-less (1.0 is the channel's zoom scale) or the service's
 * native zoom value. */
typedef gint32 YXPTZMovementZoomSpace;
enum { YX_PTZ_MOVEMENT_ZOOM_UNITLESS = 0, YX_PTZ_MOVEMENT_ZOOM_NATIVE = 1 };

/* Speed space of preset and home moves: unit-less only. */
typedef gint32 YXPTZPresetMovementSpace;
enum { YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS = 0 };

/* The kind of one motion (pan, tilt or zoom) of a move. */
typedef gint32 YXPTZMoveKind;
enum {
    YX_PTZ_MOVE_KIND_NONE = 0,      /* no value: the motion does not take place */
    YX_PTZ_MOVE_KIND_ABSOLUTE = 1,  /* move to the value */
    YX_PTZ_MOVE_KIND_RELATIVE = 2,  /* move by the value */
    YX_PTZ_MOVE_KIND_CONTINUOUS = 3 /* move continuously; the value is the speed */
};

/* ---- Opaque records --------------------------------------------------------- */

/* The application's user group of the PTZ service; owned by the library. */
typedef struct _YXPTZControlQueueGroup YXPTZControlQueueGroup;

/* One absolute, relative or continuous move; owned by the application. */
typedef struct _YXPTZMovement YXPTZMovement;

/* A completion callback. No call accepts one yet: pass NULL. */
typedef void (*YXPTZCallback)(gpointer user_data);

/* ---- Library lifecycle ------------------------------------------------------ */

/* Starts the library, or counts one more user when it is started already:
 * binds to the PTZ service, registers the application (key APPNAME of its
 * package.conf) as a user group and creates the handlers. Returns TRUE when
 * the library is started. Any thread; serialised with yx_ptz_destroy(). */
YX_PTZ_API gboolean yx_ptz_create(GError **error) YX_PTZ_NOEXCEPT;

/* Counts one user less and, at none, shuts the library down, running every
 * step. Returns FALSE (code 1) when a step failed or the library was not
 * started. Any thread; serialised with yx_ptz_create(). */
YX_PTZ_API gboolean yx_ptz_destroy(GError **error) YX_PTZ_NOEXCEPT;

/* Returns the number of video channels recorded at start-up, or -1 (code 1)
 * when the library is not started. */
YX_PTZ_API gint yx_ptz_get_num_video_channels(GError **error) YX_PTZ_NOEXCEPT;

/* ---- Control queue ------------------------------------------------------------ */

/* The requests of yx_ptz_control_queue_request(). */
typedef gint32 YXPTZControlQueueRequest;
enum {
    /* Ask for control of the channel: join its queue, or keep one's place. */
    YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL = 0,
    /* Leave the channel's queue, giving up control if held. */
    YX_PTZ_CONTROL_QUEUE_DROP_CONTROL = 1,
    /* Report one's place in the queue without changing it. */
    YX_PTZ_CONTROL_QUEUE_QUERY_POSITION = 2,
    /* Renew one's place; a holder that stops polling loses control. */
    YX_PTZ_CONTROL_QUEUE_POLL = 3
};

/* Creates the control-queue instance; TRUE also when it exists already.
 * Called by yx_ptz_create(). */
YX_PTZ_API gboolean yx_ptz_control_queue_create(GError **error) YX_PTZ_NOEXCEPT;

/* Destroys the control-queue instance and removes its group from the service.
 * FALSE with code 2 without an instance, code 4 when the service refuses the
 * removal (the instance is gone all the same). Called by yx_ptz_destroy(). */
YX_PTZ_API gboolean yx_ptz_control_queue_destroy(GError **error) YX_PTZ_NOEXCEPT;

/* Has the service add a user group named app_name and keeps it as the
 * instance's group. Returns the group, or NULL (code 2: no instance or a
 * group exists; 3: app_name NULL; 4: the service refused). */
YX_PTZ_API YXPTZControlQueueGroup *
yx_ptz_control_queue_create_app_group_instance(const gchar *app_name,
                                               GError **error) YX_PTZ_NOEXCEPT;

/* Returns the application's group (the same pointer every time), or NULL
 * (code 2) when there is no instance or no group. Do not free it. */
YX_PTZ_API YXPTZControlQueueGroup *
yx_ptz_control_queue_get_app_group_instance(GError **error) YX_PTZ_NOEXCEPT;

/* Sends the service a request about group's place in the control queue of
 * channel. The three pointers go to the service, which fills them in; none
 * may be NULL. Returns the service's non-zero result, or FALSE (code 2, 3,
 * or 4 with the service's message). */
YX_PTZ_API gboolean yx_ptz_control_queue_request(YXPTZControlQueueGroup *group, gint channel,
                                                 YXPTZControlQueueRequest request,
                                                 gint32 *queue_pos, gint32 *time_to_pos_one,
                                                 gint32 *poll_time, GError **error) YX_PTZ_NOEXCEPT;

/* ---- Movement handler ---------------------------------------------------------- */

/* Creates the movement handler: probes every channel's PTZ capabilities and
 * fixes its zoom scale. FALSE without an error when it exists already; FALSE
 * with code 2 when no channel has PTZ. Called by yx_ptz_create(). */
YX_PTZ_API gboolean yx_ptz_movement_handler_create(GError **error) YX_PTZ_NOEXCEPT;

/* Destroys the movement handler; FALSE (code 2) when there is none. */
YX_PTZ_API gboolean yx_ptz_movement_handler_destroy(GError **error) YX_PTZ_NOEXCEPT;

/* Sets the spaces in which absolute moves are given. FALSE with code 2
 * without a handler, code 3 for a value out of range; nothing changes then.
 * No entry check. Any thread. */
YX_PTZ_API gboolean yx_ptz_movement_handler_set_absolute_spaces(
    YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
    YXPTZMovementZoomSpace zoom_space, GError **error) YX_PTZ_NOEXCEPT;

/* Sets the spaces in which relative moves are given; as above. */
YX_PTZ_API gboolean yx_ptz_movement_handler_set_relative_spaces(
    YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
    YXPTZMovementZoomSpace zoom_space, GError **error) YX_PTZ_NOEXCEPT;

/* Sets the speed space of continuous moves; as above. */
YX_PTZ_API gboolean yx_ptz_movement_handler_set_continuous_spaces(
    YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space, GError **error) YX_PTZ_NOEXCEPT;

/* The current space settings. Without a handler each returns its default:
 * 1 (degrees) for the two pan/tilt spaces, 0 for the others. Any thread. */
YX_PTZ_API YXPTZMovementPanTiltSpace yx_ptz_movement_handler_get_abs_pan_tilt_space(void)
    YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_abs_pan_tilt_speed_space(void)
    YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovementZoomSpace yx_ptz_movement_handler_get_abs_zoom_space(void) YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovementPanTiltSpace yx_ptz_movement_handler_get_rel_pan_tilt_space(void)
    YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_rel_pan_tilt_speed_space(void)
    YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovementZoomSpace yx_ptz_movement_handler_get_rel_zoom_space(void) YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovementPanTiltSpeedSpace
yx_ptz_movement_handler_get_cont_pan_tilt_speed_space(void) YX_PTZ_NOEXCEPT;

/* ---- Movement commands ----------------------------------------------------------- */

/* Maps a public invoke type to the service's; every value maps to 0. */
YX_PTZ_API gint32 YXPTZInvoke2InvokeType(gint32 invoke_type) YX_PTZ_NOEXCEPT;

/* Moves channel to the absolute position in movement on behalf of group.
 * invoke_type must be 0, callback_func and user_data NULL. Returns the
 * service's non-zero result, or FALSE (code 2, 3, or 5 with the service's
 * message). The handler is checked before the error slot. */
YX_PTZ_API gboolean yx_ptz_movement_handler_absolute_move(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/* Moves channel by the amounts in movement; as above. */
YX_PTZ_API gboolean yx_ptz_movement_handler_relative_move(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/* Starts a continuous move at the speeds in movement; as above. */
YX_PTZ_API gboolean yx_ptz_movement_handler_continuous_start(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;

/* Stops continuous movement of pan and tilt and/or zoom; as above. */
YX_PTZ_API gboolean yx_ptz_movement_handler_continuous_stop(YXPTZControlQueueGroup *group,
                                                            gint channel, gboolean stop_pan_tilt,
                                                            gboolean stop_zoom, gint32 invoke_type,
                                                            YXPTZCallback callback_func,
                                                            gpointer user_data,
                                                            GError **error) YX_PTZ_NOEXCEPT;

/* ---- Queries ------------------------------------------------------------------------ */

/* The position of a channel. Free with g_free(). */
typedef struct {
    YXPTZFixed pan;  /* in the requested pan/tilt space */
    guint32 pan_aux; /* service word, passed through */
    YXPTZFixed tilt;
    guint32 tilt_aux;
    YXPTZFixed zoom; /* in the requested zoom space */
    guint32 zoom_aux;
    guint64 aux; /* service field, passed through */
} YXPTZStatus;

/* The limits of a channel, in the service's order. Free with g_free(). */
typedef struct {
    YXPTZFixed min_pan; /* in the requested pan/tilt space */
    YXPTZFixed max_pan;
    YXPTZFixed min_tilt;
    YXPTZFixed max_tilt;
    YXPTZFixed min_zoom; /* unit-less */
    YXPTZFixed max_zoom;
} YXPTZLimits;

/* Reads the position of channel in the given spaces. *status must be NULL on
 * entry; on TRUE it points to a new record. FALSE with code 2, 3 or 5 leaves
 * it NULL. */
YX_PTZ_API gboolean yx_ptz_movement_handler_get_ptz_status(gint channel,
                                                           YXPTZMovementPanTiltSpace pan_tilt_space,
                                                           YXPTZMovementZoomSpace zoom_space,
                                                           YXPTZStatus **status,
                                                           GError **error) YX_PTZ_NOEXCEPT;

/* Reads the limits of channel; zoom_space must be unit-less. As above. */
YX_PTZ_API gboolean yx_ptz_movement_handler_get_ptz_limits(gint channel,
                                                           YXPTZMovementPanTiltSpace pan_tilt_space,
                                                           YXPTZMovementZoomSpace zoom_space,
                                                           YXPTZLimits **limits,
                                                           GError **error) YX_PTZ_NOEXCEPT;

/* Reads the horizontal and vertical field of view of channel, in the
 * service's unit. On FALSE neither value is written. */
YX_PTZ_API gboolean yx_ptz_movement_handler_get_fov(gint channel, YXPTZFixed *h_fov,
                                                    YXPTZFixed *v_fov,
                                                    GError **error) YX_PTZ_NOEXCEPT;

/* Asks whether channel is moving; the service writes *is_moving. Returns the
 * service's result (FALSE with code 2, 3 or 5 on failure). */
YX_PTZ_API gboolean yx_ptz_movement_handler_is_ptz_moving(gint channel, gboolean *is_moving,
                                                          GError **error) YX_PTZ_NOEXCEPT;

/* Lists the kinds of move that channel supports, as newly allocated names
 * ("YX_PTZ_MOVE_ABS_PAN" ... "YX_PTZ_MOVE_CONT_ZOOM") in that order. Free
 * with g_list_free_full(list, g_free). NULL is an empty list when no error
 * is set. */
YX_PTZ_API GList *yx_ptz_movement_handler_get_move_capabilities(gint channel,
                                                                GError **error) YX_PTZ_NOEXCEPT;

/* ---- Movement records ----------------------------------------------------------------- */

/* Create a record that moves nothing; NULL only when the error slot is
 * already set. */
YX_PTZ_API YXPTZMovement *yx_ptz_absolute_movement_create(GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovement *yx_ptz_relative_movement_create(GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API YXPTZMovement *yx_ptz_continuous_movement_create(GError **error) YX_PTZ_NOEXCEPT;

/* Free a record of any kind; FALSE (code 2) for NULL. */
YX_PTZ_API gboolean yx_ptz_absolute_movement_destroy(YXPTZMovement *movement,
                                                     GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_relative_movement_destroy(YXPTZMovement *movement,
                                                     GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_continuous_movement_destroy(YXPTZMovement *movement,
                                                       GError **error) YX_PTZ_NOEXCEPT;

/* Fill an absolute or relative record in the current absolute or relative
 * spaces. A value of YX_PTZ_MOVEMENT_NO_VALUE leaves its motion out; unused
 * must be YX_PTZ_MOVEMENT_NO_VALUE. FALSE with code 2 or 3; a failed call may
 * have written part of the record. */
YX_PTZ_API gboolean yx_ptz_absolute_movement_set_pan_tilt_zoom(YXPTZMovement *movement,
                                                               YXPTZFixed pan, YXPTZFixed tilt,
                                                               YXPTZFixed speed, YXPTZFixed zoom,
                                                               YXPTZFixed unused,
                                                               GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_relative_movement_set_pan_tilt_zoom(YXPTZMovement *movement,
                                                               YXPTZFixed pan, YXPTZFixed tilt,
                                                               YXPTZFixed speed, YXPTZFixed zoom,
                                                               YXPTZFixed unused,
                                                               GError **error) YX_PTZ_NOEXCEPT;

/* Fill a continuous record with speeds; 0 or YX_PTZ_MOVEMENT_NO_VALUE leaves
 * a motion out. cont_arg goes to the service unchanged. */
YX_PTZ_API gboolean yx_ptz_continuous_movement_set_pan_tilt_zoom(
    YXPTZMovement *movement, YXPTZFixed pan_speed, YXPTZFixed tilt_speed, YXPTZFixed zoom_speed,
    gint32 cont_arg, GError **error) YX_PTZ_NOEXCEPT;

/* ---- Presets ---------------------------------------------------------------------------- */

/* Creates the preset handler; TRUE also when it exists already. Called by
 * yx_ptz_create(). */
YX_PTZ_API gboolean yx_ptz_preset_handler_create(GError **error) YX_PTZ_NOEXCEPT;

/* Destroys the preset handler; FALSE (code 2) when there is none. The
 * presets stay in the service. */
YX_PTZ_API gboolean yx_ptz_preset_handler_destroy(GError **error) YX_PTZ_NOEXCEPT;

/* Stores the current position of channel as a new preset named preset_name;
 * the service writes its number to *preset_number. Returns the service's
 * result, or FALSE (code 2, 3, or 6 with the service's message). */
YX_PTZ_API gboolean yx_ptz_preset_handler_create_preset_name(YXPTZControlQueueGroup *group,
                                                             gint channel, const gchar *preset_name,
                                                             gint32 *preset_number,
                                                             GError **error) YX_PTZ_NOEXCEPT;

/* Remove a preset by number or by name; as above. */
YX_PTZ_API gboolean yx_ptz_preset_handler_remove_preset_number(YXPTZControlQueueGroup *group,
                                                               gint channel, gint32 preset_number,
                                                               GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_preset_handler_remove_preset_name(YXPTZControlQueueGroup *group,
                                                             gint channel, const gchar *preset_name,
                                                             GError **error) YX_PTZ_NOEXCEPT;

/* Set a preset by number or by name; preset_arg goes to the service
 * unchanged. As above. */
YX_PTZ_API gboolean yx_ptz_preset_handler_set_preset_number(YXPTZControlQueueGroup *group,
                                                            gint channel, gint32 preset_number,
                                                            gint32 preset_arg,
                                                            GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_preset_handler_set_preset_name(YXPTZControlQueueGroup *group,
                                                          gint channel, const gchar *preset_name,
                                                          gint32 preset_arg,
                                                          GError **error) YX_PTZ_NOEXCEPT;

/* Lists the presets of channel: a GList of the service's entries, in its
 * order; the caller owns the list and the entries (see the service's
 * documentation for the entry type). NULL is an empty list when no error is
 * set. query_arg goes to the service unchanged. */
YX_PTZ_API GList *yx_ptz_preset_handler_query_presets(YXPTZControlQueueGroup *group, gint channel,
                                                      gint32 query_arg,
                                                      GError **error) YX_PTZ_NOEXCEPT;

/* Move channel to a preset by number or name, or to its home position, at
 * speed (unit-less; speed_space must be 0). invoke_type must be 0,
 * callback_func and user_data NULL. Returns the service's result, or FALSE
 * (code 2, 3, or 6 with the service's message). */
YX_PTZ_API gboolean yx_ptz_preset_handler_goto_preset_number(
    YXPTZControlQueueGroup *group, gint channel, gint32 preset_number, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_preset_handler_goto_preset_name(
    YXPTZControlQueueGroup *group, gint channel, const gchar *preset_name, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) YX_PTZ_NOEXCEPT;
YX_PTZ_API gboolean yx_ptz_preset_handler_goto_home(YXPTZControlQueueGroup *group, gint channel,
                                                    YXPTZFixed speed,
                                                    YXPTZPresetMovementSpace speed_space,
                                                    gint32 invoke_type, YXPTZCallback callback_func,
                                                    gpointer user_data,
                                                    GError **error) YX_PTZ_NOEXCEPT;

/* g_autoptr(YXPTZMovement) frees a record of any kind. */
static inline void yx_ptz_movement_autoptr_free(YXPTZMovement *movement)
{
    yx_ptz_absolute_movement_destroy(movement, NULL);
}
G_DEFINE_AUTOPTR_CLEANUP_FUNC(YXPTZMovement, yx_ptz_movement_autoptr_free)

G_END_DECLS

#endif /* YXPTZ_H */
