// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Moves to a stored preset, by number or by name, and to the home position.
#include "core/fixed.h"
#include "preset/preset.h"

#include "zelmar.h"

namespace yxptz
{
namespace
{

// The checks after the shared ones: the invocation triple, then the speed
// space (although the space comes first among the arguments).
inline bool check_move(gint32 invoke_type, YXPTZCallback callback_func, gpointer user_data,
                       YXPTZPresetMovementSpace speed_space, GError **error) noexcept
{
    // The order decides which error is reported: with a bad invocation and a bad space, the
    // invocation error wins. The || reaches parameter_error just for a wrong space, and its false
    // result makes the whole check fail.
    return check_invocation(invoke_type, callback_func, user_data, error) &&
           (speed_space == YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS ||
            parameter_error(error, "The YXPTZPresetMovementSpace is not valid"));
}

// Unit-less 1.0 is the service's speed 100.0; no range is imposed.
constexpr YXPTZFixed service_speed(YXPTZFixed speed) noexcept
{
    // A speed of 0.5 (0x8000) becomes 50.0 (0x00320000). Zero, negative values and the no-value
    // mark get no special treatment here, unlike in the continuous movement setter.
    return fixed_mul(speed, FIXED_100);
}

} // namespace
} // namespace yxptz

using namespace yxptz;

// Moves to the preset with the given number. The number itself is not checked before the service
// gets it.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_goto_preset_number(
    YXPTZControlQueueGroup *group, gint channel, gint32 preset_number, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error,
        [&](GError **e) {
            return check_move(invoke_type, callback_func, user_data, speed_space, e);
        },
        [&](GError **service_error) {
            // The invocation type is converted here, once check_invocation has accepted it, and
            // the callback goes to the service together with its user_data. The service's result
            // is returned unchanged.
            return zelmar_goto_preset_number(YXPTZInvoke2InvokeType(invoke_type), channel,
                                             group->name, 0, preset_number, service_speed(speed),
                                             callback_func, user_data, service_error);
        });
}

// Differs from the move by number in its extra name check.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_goto_preset_name(
    YXPTZControlQueueGroup *group, gint channel, const gchar *preset_name, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error,
        [&](GError **e) {
            // The name comes before the move checks, so a missing name is reported ahead of a bad
            // invocation or speed space.
            return check_preset_name(preset_name, e) &&
                   check_move(invoke_type, callback_func, user_data, speed_space, e);
        },
        [&](GError **service_error) {
            return zelmar_goto_preset_name(YXPTZInvoke2InvokeType(invoke_type), channel,
                                           group->name, 0, preset_name, service_speed(speed),
                                           callback_func, user_data, service_error);
        });
}

// Takes no preset argument, yet it follows the same path as the other moves: it needs the preset
// handler to exist, and a service failure carries the preset code.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_goto_home(
    YXPTZControlQueueGroup *group, gint channel, YXPTZFixed speed,
    YXPTZPresetMovementSpace speed_space, gint32 invoke_type, YXPTZCallback callback_func,
    gpointer user_data, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error,
        [&](GError **e) {
            return check_move(invoke_type, callback_func, user_data, speed_space, e);
        },
        [&](GError **service_error) {
            return zelmar_goto_home(YXPTZInvoke2InvokeType(invoke_type), channel, group->name, 0,
                                    service_speed(speed), callback_func, user_data, service_error);
        });
}
