// Argument checks that several subsystems make in the same words.
#ifndef YXPTZ_CORE_CHECKS_H
#define YXPTZ_CORE_CHECKS_H

#include "core/error.h"

namespace yxptz
{

// Channels are numbered from 1 to the count (signed comparison).
inline bool check_channel(gint channel, gint32 num_video_channels, GError **error) noexcept
{
    if (channel >= 1 && channel <= num_video_channels)
        return true;
    set_error(error, YX_PTZ_ERROR_PARAMETER, "The video channel is out of range");
    return false;
}

inline bool check_group(const YXPTZControlQueueGroup *group, GError **error) noexcept
{
    if (group != nullptr)
        return true;
    set_error(error, YX_PTZ_ERROR_PARAMETER, "The group parameter is not valid");
    return false;
}

// Only the synchronous default is accepted: invoke type 0, no callback, no
// user data, tested in that order.
inline bool check_invocation(gint32 invoke_type, YXPTZCallback callback_func, gpointer user_data,
                             GError **error) noexcept
{
    if (invoke_type != 0) {
        set_error(error, YX_PTZ_ERROR_PARAMETER, "The invoke type is not valid");
        return false;
    }
    if (callback_func != nullptr) {
        set_error(error, YX_PTZ_ERROR_PARAMETER, "The callback_func must be set to NULL");
        return false;
    }
    if (user_data != nullptr) {
        set_error(error, YX_PTZ_ERROR_PARAMETER, "The user_data must be set to NULL");
        return false;
    }
    return true;
}

} // namespace yxptz

#endif
