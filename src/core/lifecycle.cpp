// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Start-up and shut-down of the whole library, reference counted: the only
// place that knows the order in which the subsystems come and go.
#include <atomic>

#include "control_queue/control_queue.h"
#include "core/error.h"
#include "mutex_lock.h"
#include "preset/preset.h"

#include "yxpackage.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

struct Library {
    gint32 num_video_channels; // as the service reported it at start-up
};

// Written only under lifecycle_mutex. The record is published complete
// (release) and read without the mutex (acquire) while the library is started.
std::atomic<Library *> library{nullptr};
gint32 start_count = 0;
GMutex lifecycle_mutex;

constexpr char NOT_INITIALIZED[] = "The YX PTZ lib is not initialized";
constexpr char NOT_STARTED[] = "The YX PTZ lib could not be initialized";

// Hands a failed step's error to the caller; a step that failed without one
// still fails start-up with an error of its own.
void propagate_step_error(GError **error, GError *local) noexcept
{
    if (local == nullptr) {
        set_error(error, YX_PTZ_ERROR_LIBRARY, NOT_STARTED);
        return;
    }
    g_propagate_error(error, local);
}

// Every subsystem keeps the channel count it took from the service; a count
// of none makes every later call on channel 1 fail, so start-up refuses it.
bool channel_counts_valid() noexcept
{
    const YXPTZControlQueue *queue = control_queue_instance();
    const YXPTZPresetHandler *presets = preset_handler_instance();
    const Library *record = library.load(std::memory_order_acquire);
    return record->num_video_channels > 0 && queue != nullptr && queue->num_video_channels > 0 &&
           presets != nullptr && presets->num_video_channels > 0;
}

// Binds to the service and creates every singleton, in order. On failure the
// caller undoes whatever was created.
bool start_up(GError **error) noexcept
{
    if (!zelmar_init()) {
        set_error(error, YX_PTZ_ERROR_LIBRARY, NOT_STARTED);
        return false;
    }
    auto *record = static_cast<Library *>(g_slice_alloc0(sizeof(Library)));
    record->num_video_channels = zelmar_get_num_video_channels();
    library.store(record, std::memory_order_release);

    g_autoptr(GError) local = nullptr;
    if (!yx_ptz_control_queue_create(&local)) {
        propagate_step_error(error, g_steal_pointer(&local));
        return false;
    }
    // The string stays the package library's; the group keeps its own copy.
    gchar *app_name = nullptr;
    if (!yx_package_get("APPNAME", &app_name)) {
        set_error(error, YX_PTZ_ERROR_LIBRARY,
                  "Could not get the name of the application from package.conf");
        return false;
    }
    if (yx_ptz_control_queue_create_app_group_instance(app_name, &local) == nullptr) {
        propagate_step_error(error, g_steal_pointer(&local));
        return false;
    }
    // The movement handler may fail without an error (it existed already).
    if (!yx_ptz_movement_handler_create(&local) || !yx_ptz_preset_handler_create(&local)) {
        propagate_step_error(error, g_steal_pointer(&local));
        return false;
    }
    if (!channel_counts_valid()) {
        set_error(error, YX_PTZ_ERROR_LIBRARY, NOT_STARTED);
        yx_ptz_preset_handler_destroy(nullptr);
        return false;
    }
    return true;
}

// Withdraws and frees the library record, if there is one.
void free_library() noexcept
{
    Library *record = library.exchange(nullptr, std::memory_order_acq_rel);
    if (record != nullptr)
        g_slice_free1(sizeof(Library), record);
}

// Undoes a failed start-up. The destroy calls get no error slot, so their
// complaints about instances that were never created are dropped.
void undo_start_up() noexcept
{
    yx_ptz_movement_handler_destroy(nullptr);
    yx_ptz_control_queue_destroy(nullptr);
    free_library();
    zelmar_cleanup();
}

// Destroys every singleton and unbinds from the service, running every step
// whatever the earlier ones gave. False when any step failed.
bool shut_down() noexcept
{
    bool ok = true;
    ok = yx_ptz_preset_handler_destroy(nullptr) && ok;
    ok = yx_ptz_movement_handler_destroy(nullptr) && ok;
    ok = yx_ptz_control_queue_destroy(nullptr) && ok;
    free_library();
    ok = zelmar_cleanup() && ok;
    return ok;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

extern "C" YX_PTZ_API gboolean yx_ptz_create(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    MutexLock lock(&lifecycle_mutex);
    if (start_count != 0) {
        ++start_count;
        return TRUE;
    }
    if (!start_up(error)) {
        undo_start_up();
        return FALSE;
    }
    start_count = 1;
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_destroy(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    MutexLock lock(&lifecycle_mutex);
    // More destroys than creates: refused, so that the count never goes below
    // zero and a later create really starts the library.
    if (start_count == 0) {
        set_error(error, YX_PTZ_ERROR_LIBRARY, NOT_INITIALIZED);
        return FALSE;
    }
    if (--start_count != 0)
        return TRUE;
    if (!shut_down()) {
        set_error(error, YX_PTZ_ERROR_LIBRARY, "The YX PTZ lib could not be cleaned up correctly");
        return FALSE;
    }
    return TRUE;
}

extern "C" YX_PTZ_API gint yx_ptz_get_num_video_channels(GError **error) noexcept
{
    ENTRY_CHECK(error, -1);
    const Library *record = library.load(std::memory_order_acquire);
    if (record == nullptr) {
        set_error(error, YX_PTZ_ERROR_LIBRARY, NOT_INITIALIZED);
        return -1;
    }
    return record->num_video_channels;
}
