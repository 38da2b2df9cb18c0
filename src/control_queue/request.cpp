// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Requests about the application's place in a channel's control queue.
#include "control_queue/control_queue.h"

#include "core/checks.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

// The service's request codes match the public ones.
constexpr gint32 _yx_ptz_control_queue_convert_request(YXPTZControlQueueRequest request) noexcept
{
    // Relies on the enum's implicit conversion to an integer; if the two sets of codes ever
    // differ, the mapping belongs here.
    return request;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

// Tests every argument before the service is called and stops at the first bad one, so the error
// slot is filled at most once.
extern "C" YX_PTZ_API gboolean yx_ptz_control_queue_request(
    YXPTZControlQueueGroup *group, gint channel, YXPTZControlQueueRequest request,
    gint32 *queue_pos, gint32 *time_to_pos_one, gint32 *poll_time, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    const YXPTZControlQueue *queue = control_queue_instance();
    if (queue == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, "The PTZ control queue instance is not created");
        return FALSE;
    }
    // The group is tested first. With 4 channels, 1 to 4 pass while 0 and 5 fail.
    if (!check_group(group, error) || !check_channel(channel, queue->num_video_channels, error))
        return FALSE;
    // The unsigned cast lets one comparison refuse both ends: 0 to 3 pass, and -1 becomes
    // 4294967295 and fails.
    if (static_cast<guint32>(request) >= 4) {
        set_error(error, YX_PTZ_ERROR_PARAMETER, "Invalid request");
        return FALSE;
    }
    if (!check_given(queue_pos, "The queue_pos parameter is not valid", error) ||
        !check_given(time_to_pos_one, "The time_to_pos_one parameter is not valid", error) ||
        !check_given(poll_time, "The poll_time parameter is not valid", error))
        return FALSE;

    g_autoptr(GError) service_error = nullptr;
    const gboolean result =
        zelmar_queue(channel, group->name, 0, _yx_ptz_control_queue_convert_request(request),
                     queue_pos, time_to_pos_one, poll_time, &service_error);
    // g_steal_pointer hands over the error, so that g_autoptr does not free it a second time.
    if (result == 0)
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_CONTROL_QUEUE);
    return result;
}
