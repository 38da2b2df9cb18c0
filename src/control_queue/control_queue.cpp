// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The control-queue instance and the application's user group.
#include "control_queue/control_queue.h"

#include <atomic>

#include "core/error.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

// Published complete by create (release) and withdrawn by destroy; read
// without a lock (acquire).
std::atomic<YXPTZControlQueue *> instance{nullptr};

// Gives NULL before create and after destroy. The pointer carries no reference count, so nobody
// may go on using it once destroy has run.
YXPTZControlQueue *current() noexcept
{
    return instance.load(std::memory_order_acquire);
}

constexpr char NO_INSTANCE[] = "The PTZ control queue instance is not created";

// The service's user-group parameters: priority, poll timeout, flags and
// control timeout.
constexpr gint32 GROUP_PRIORITY = 0;
constexpr gint32 GROUP_POLL_TIMEOUT = 60;
constexpr gint32 GROUP_FLAGS = 0;
constexpr gint32 GROUP_CONTROL_TIMEOUT = 180;

// Registers with the service first and allocates only once there is an id, so a failure leaves
// nothing to free. The result goes back through _yx_ptz_control_queue_group_destroy, which undoes
// both steps.
YXPTZControlQueueGroup *_yx_ptz_control_queue_group_create(const gchar *app_name,
                                                           GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    if (app_name == nullptr) {
        set_error(error, YX_PTZ_ERROR_PARAMETER, "Invalid application name");
        return nullptr;
    }

    // Stays negative when the service never writes an id. Success is judged by the id alone, not
    // by the call's return value; 0 is a valid id.
    gint32 group_id = -1;
    g_autoptr(GError) service_error = nullptr;
    zelmar_add_user_group(app_name, GROUP_PRIORITY, GROUP_POLL_TIMEOUT, GROUP_FLAGS,
                          GROUP_CONTROL_TIMEOUT, &group_id, &service_error);
    if (group_id < 0) {
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_CONTROL_QUEUE);
        return nullptr;
    }

    // An error the service set beside a valid id is dropped with service_error.
    auto *group =
        static_cast<YXPTZControlQueueGroup *>(g_slice_alloc0(sizeof(YXPTZControlQueueGroup)));
    group->name = g_strdup(app_name);
    group->group_id = group_id;
    return group;
}

gboolean _yx_ptz_control_queue_group_destroy(YXPTZControlQueueGroup *group, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (group == nullptr)
        return TRUE;

    // A refused removal is reported but does not stop the release below: the group is freed either
    // way, so the pointer is dead after this call and the removal cannot be tried again with it.
    gboolean result = TRUE;
    g_autoptr(GError) service_error = nullptr;
    if (!zelmar_remove_user_group(group->group_id, &service_error)) {
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_CONTROL_QUEUE);
        result = FALSE;
    }
    g_free(group->name);
    // The slice allocator needs the same size here as at the allocation.
    g_slice_free1(sizeof(YXPTZControlQueueGroup), group);
    return result;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

YXPTZControlQueue *yxptz::control_queue_instance() noexcept
{
    return current();
}

extern "C" YX_PTZ_API gboolean yx_ptz_control_queue_create(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    // A repeated create succeeds and keeps the existing queue, with its group and channel count.
    // This test and the store below are separate steps; the library's start-up makes them under
    // its lifecycle mutex.
    if (current() != nullptr)
        return TRUE;
    // The zeroed memory leaves `group` NULL, which the group functions read as "not created yet".
    auto *queue = static_cast<YXPTZControlQueue *>(g_slice_alloc0(sizeof(YXPTZControlQueue)));
    queue->num_video_channels = zelmar_get_num_video_channels();
    instance.store(queue, std::memory_order_release);
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_control_queue_destroy(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    YXPTZControlQueue *queue = current();
    if (queue == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, NO_INSTANCE);
        return FALSE;
    }

    // A queue without a group has nothing to remove: destroying NULL succeeds.
    gboolean result = TRUE;
    // A slot of its own lets the group's error be collected even when the caller passed NULL;
    // g_propagate_error then frees it.
    g_autoptr(GError) local = nullptr;
    if (!_yx_ptz_control_queue_group_destroy(queue->group, &local)) {
        g_propagate_error(error, g_steal_pointer(&local));
        result = FALSE;
    }
    // Withdrawn before it is freed, so that a later current() gives NULL and not freed memory. A
    // call that already loaded the pointer is not held off, so none may be running now. This
    // happens even when the group's removal failed.
    instance.store(nullptr, std::memory_order_release);
    g_slice_free1(sizeof(YXPTZControlQueue), queue);
    return result;
}

extern "C" YX_PTZ_API YXPTZControlQueueGroup *
yx_ptz_control_queue_create_app_group_instance(const gchar *app_name, GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    YXPTZControlQueue *queue = current();
    if (queue == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, NO_INSTANCE);
        return nullptr;
    }
    // Unlike a second create of the queue, a second group is an error, even under the same name.
    if (queue->group != nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE,
                  "The application group instance is already created");
        return nullptr;
    }

    g_autoptr(GError) local = nullptr;
    YXPTZControlQueueGroup *group = _yx_ptz_control_queue_group_create(app_name, &local);
    if (group == nullptr) {
        g_propagate_error(error, g_steal_pointer(&local));
        return nullptr;
    }
    // Set only on success, so a failed attempt leaves the queue without a group and can be
    // repeated.
    queue->group = group;
    return group;
}

extern "C" YX_PTZ_API YXPTZControlQueueGroup *
yx_ptz_control_queue_get_app_group_instance(GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    const YXPTZControlQueue *queue = current();
    if (queue == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, NO_INSTANCE);
        return nullptr;
    }
    if (queue->group == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, "The application group instance is not created");
        return nullptr;
    }
    // The queue keeps ownership: the group lives until the queue is destroyed, and the caller must
    // not free it.
    return queue->group;
}
