// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// What the preset subsystem shares between its files: the handler's channel
// count and the run of one preset operation (the shared checks, the service
// call and the conversion of its failure with the preset code).
#ifndef YXPTZ_PRESET_H
#define YXPTZ_PRESET_H

#include "control_queue/control_queue.h"
#include "core/checks.h"

namespace yxptz
{

struct YXPTZPresetHandler {
    gint32 num_video_channels; // taken from the service at creation
};

// The handler, or NULL while none exists. Written only by create and
// destroy; read without a lock.
const YXPTZPresetHandler *preset_handler_instance() noexcept;

inline constexpr char PRESET_HANDLER_MISSING[] = "The PTZ preset handler instance is not created";

// The checks every preset operation makes first, in order: the handler
// exists, the group is given, the channel is in range.
inline bool check_preset_target(const YXPTZControlQueueGroup *group, gint channel,
                                GError **error) noexcept
{
    const YXPTZPresetHandler *handler = preset_handler_instance();
    if (handler == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, PRESET_HANDLER_MISSING);
        return false;
    }
    return check_group(group, error) && check_channel(channel, handler->num_video_channels, error);
}

// Runs one preset operation after its entry check: the shared checks, then
// `own_checks(error)`, then `call(service_error_slot)`. Returns the service's
// result unchanged; a failure of the service reaches `error` with the preset
// code and the service's message.
template <typename OwnChecks, typename Call>
gboolean run_preset_operation(const YXPTZControlQueueGroup *group, gint channel, GError **error,
                              OwnChecks own_checks, Call call) noexcept
{
    if (!check_preset_target(group, channel, error) || !own_checks(error))
        return FALSE;
    g_autoptr(GError) service_error = nullptr;
    const gboolean result = call(&service_error);
    if (result == 0)
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_PRESET);
    return result;
}

// An operation without checks of its own.
inline bool no_own_checks(GError **) noexcept
{
    return true;
}

inline bool check_preset_name(const gchar *preset_name, GError **error) noexcept
{
    return check_given(preset_name, "The preset_name parameter is not valid", error);
}

} // namespace yxptz

#endif
