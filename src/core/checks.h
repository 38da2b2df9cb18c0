// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Argument checks that several subsystems make in the same words.
#ifndef YXPTZ_CORE_CHECKS_H
#define YXPTZ_CORE_CHECKS_H

#include "core/error.h"

namespace yxptz
{

// Sets the parameter error `message` (code 3) and answers false.
inline bool parameter_error(GError **error, const char *message) noexcept
{
    set_error(error, YX_PTZ_ERROR_PARAMETER, message);
    return false;
}

// An argument that must not be NULL; `message` names it.
inline bool check_given(const void *pointer, const char *message, GError **error) noexcept
{
    return pointer != nullptr || parameter_error(error, message);
}

// Channels are numbered from 1 to the count (signed comparison).
inline bool check_channel(gint channel, gint32 num_video_channels, GError **error) noexcept
{
    return (channel >= 1 && channel <= num_video_channels) ||
           parameter_error(error, "The video channel is out of range");
}

inline bool check_group(const YXPTZControlQueueGroup *group, GError **error) noexcept
{
    return check_given(group, "The group parameter is not valid", error);
}

// Only the synchronous default is accepted: invoke type 0, no callback, no
// user data, tested in that order.
inline bool check_invocation(gint32 invoke_type, YXPTZCallback callback_func, gpointer user_data,
                             GError **error) noexcept
{
    if (invoke_type != 0)
        return parameter_error(error, "The invoke type is not valid");
    if (callback_func != nullptr)
        return parameter_error(error, "The callback_func must be set to NULL");
    if (user_data != nullptr)
        return parameter_error(error, "The user_data must be set to NULL");
    return true;
}

} // namespace yxptz

#endif
