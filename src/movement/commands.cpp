// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The movement commands: absolute, relative and continuous moves described by
// a record, and the stop of continuous movement. Each is one extended move of
// the service.
#include "control_queue/control_queue.h"
#include "core/checks.h"
#include "core/fixed.h"
#include "movement/movement.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

// The helpers below are declared inline as a hint: a command is a few checks
// around one service call, and folded into each command they cost no calls
// and no copies of the move.

// The value and kind of one motion.
struct Motion {
    YXPTZFixed value;
    YXPTZMoveKind kind;
};

// Everything an extended move carries that is not always 0.
struct ExtendedMove {
    gint32 invoke_type; // the service's
    gint channel;
    const gchar *group;
    Motion pan;
    Motion tilt;
    Motion zoom;
    YXPTZFixed speed;
    gint32 word32; // the continuous argument
};

// Lays the move out as the service's 35 words: three motion groups of (value,
// second value, integer, kind), three groups that are always 0, the speed
// group, and word 32. A failure carries the service's message under code 5.
inline gboolean send_extended_move(const ExtendedMove &move, GError **error) noexcept
{
    g_autoptr(GError) service_error = nullptr;
    const gboolean result =
        zelmar_move_ptz_ext(move.invoke_type, move.channel, move.group, 0,        // words 1-4
                            move.pan.value, 0, 0, move.pan.kind,                  // words 5-8
                            move.tilt.value, 0, 0, move.tilt.kind,                // words 9-12
                            move.zoom.value, 0, 0, move.zoom.kind,                // words 13-16
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                   // words 17-28
                            move.speed, 0, 0, move.word32, 0, 0, &service_error); // words 29-35
    if (result == 0)
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_MOVEMENT);
    return result;
}

bool check_movement(const YXPTZMovement *movement, GError **error) noexcept
{
    return check_given(movement, "The movement parameter is not valid", error);
}

// The second half of the three record commands: the group, then the
// invocation, then the call.
inline gboolean _yx_ptz_movement_handler_move(const YXPTZControlQueueGroup *group, gint channel,
                                              const YXPTZMovement *movement, YXPTZFixed zoom,
                                              YXPTZFixed speed, gint32 word32, gint32 invoke_type,
                                              YXPTZCallback callback_func, gpointer user_data,
                                              GError **error) noexcept
{
    if (!check_group(group, error) ||
        !check_invocation(invoke_type, callback_func, user_data, error))
        return FALSE;
    const ExtendedMove move{YXPTZInvoke2InvokeType(invoke_type),
                            channel,
                            group->name,
                            {movement->pan, movement->pan_kind},
                            {movement->tilt, movement->tilt_kind},
                            {zoom, movement->zoom_kind},
                            speed,
                            word32};
    return send_extended_move(move, error);
}

// Absolute and relative moves after the entry check: the channel, the record,
// then the zoom scaled by the channel. A channel without PTZ (scale -1) is
// not refused.
inline gboolean positioned_move(const YXPTZMovementHandler *handler,
                                const YXPTZControlQueueGroup *group, gint channel,
                                const YXPTZMovement *movement, gint32 invoke_type,
                                YXPTZCallback callback_func, gpointer user_data,
                                GError **error) noexcept
{
    if (!check_channel(channel, num_video_channels(handler), error) ||
        !check_movement(movement, error))
        return FALSE;
    const YXPTZFixed zoom = fixed_mul(movement->zoom, zoom_scale(handler, channel));
    return _yx_ptz_movement_handler_move(group, channel, movement, zoom, movement->speed, 0,
                                         invoke_type, callback_func, user_data, error);
}

constexpr YXPTZMoveKind stop_kind(gboolean stop) noexcept
{
    return stop ? YX_PTZ_MOVE_KIND_CONTINUOUS : YX_PTZ_MOVE_KIND_NONE;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

extern "C" YX_PTZ_API gint32 YXPTZInvoke2InvokeType(gint32 invoke_type) noexcept
{
    (void)invoke_type;
    return 0;
}

// The four commands check the handler before the error slot.
extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_absolute_move(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) noexcept
{
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error))
        return FALSE;
    ENTRY_CHECK(error, FALSE);
    return positioned_move(handler, group, channel, movement, invoke_type, callback_func, user_data,
                           error);
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_relative_move(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) noexcept
{
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error))
        return FALSE;
    ENTRY_CHECK(error, FALSE);
    return positioned_move(handler, group, channel, movement, invoke_type, callback_func, user_data,
                           error);
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_continuous_start(
    YXPTZControlQueueGroup *group, gint channel, const YXPTZMovement *movement, gint32 invoke_type,
    YXPTZCallback callback_func, gpointer user_data, GError **error) noexcept
{
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error))
        return FALSE;
    ENTRY_CHECK(error, FALSE);
    if (!check_channel(channel, num_video_channels(handler), error) ||
        !check_movement(movement, error))
        return FALSE;
    // The zoom is a speed in service units already: not scaled.
    return _yx_ptz_movement_handler_move(group, channel, movement, movement->zoom, 0,
                                         movement->cont_arg, invoke_type, callback_func, user_data,
                                         error);
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_continuous_stop(
    YXPTZControlQueueGroup *group, gint channel, gboolean stop_pan_tilt, gboolean stop_zoom,
    gint32 invoke_type, YXPTZCallback callback_func, gpointer user_data, GError **error) noexcept
{
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error))
        return FALSE;
    ENTRY_CHECK(error, FALSE);
    // Here the group comes before the channel.
    if (!check_group(group, error) || !check_channel(channel, num_video_channels(handler), error) ||
        !check_invocation(invoke_type, callback_func, user_data, error))
        return FALSE;
    // A continuous move at speed 0 of each selected motion.
    const ExtendedMove move{YXPTZInvoke2InvokeType(invoke_type),
                            channel,
                            group->name,
                            {0, stop_kind(stop_pan_tilt)},
                            {0, stop_kind(stop_pan_tilt)},
                            {0, stop_kind(stop_zoom)},
                            0,
                            0};
    return send_extended_move(move, error);
}
