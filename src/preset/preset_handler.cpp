// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The preset handler and the operations that create, remove, set and list the
// presets the service keeps for each channel.
#include "preset/preset.h"

#include <atomic>

#include "zelmar.h"

namespace yxptz
{
namespace
{

// Published complete by create (release) and withdrawn by destroy; read
// without a lock (acquire).
std::atomic<YXPTZPresetHandler *> instance{nullptr};

// The acquire load pairs with the release store in create: a thread that sees the pointer also
// sees the channel count written before it.
YXPTZPresetHandler *current() noexcept
{
    return instance.load(std::memory_order_acquire);
}

// The service's entries, in its order, as a list that takes them over
// unchanged. Built from the back so that each entry costs one prepend. A NULL
// array is an empty list whatever the count says.
GList *preset_list(ZelmarPreset **presets, guint16 count) noexcept
{
    // An empty list is NULL in GLib, so this result looks the same as a count of 0.
    if (presets == nullptr)
        return nullptr;
    GList *list = nullptr;
    // The index runs from count down to 1 and is used as i - 1, because an unsigned i >= 0 test
    // would never end. With count 3 it prepends entries 2, 1 and 0, which leaves the list in the
    // order 0, 1, 2. The array itself stays with the caller.
    for (guint i = count; i > 0; --i)
        list = g_list_prepend(list, presets[i - 1]);
    return list;
}

// What a failed query handed back anyway: nobody else owns it.
void free_presets(ZelmarPreset **presets, guint16 count) noexcept
{
    if (presets == nullptr)
        return;
    // The entries go first, since their addresses are stored in the array freed after them.
    for (guint i = 0; i < count; ++i)
        g_free(presets[i]);
    g_free(presets);
}

} // namespace
} // namespace yxptz

using namespace yxptz;

// Read-only view for code outside this file; check_preset_target calls it on each operation, so a
// handler destroyed in between is noticed.
const YXPTZPresetHandler *yxptz::preset_handler_instance() noexcept
{
    return current();
}

// Repeated calls succeed and keep the existing handler. They are not counted: one destroy removes
// it however often create was called.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_create(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (current() != nullptr)
        return TRUE;
    auto *handler = static_cast<YXPTZPresetHandler *>(g_slice_alloc0(sizeof(YXPTZPresetHandler)));
    // Read once and kept for the handler's lifetime as the limit for channel arguments. A changed
    // count is picked up only by destroying the handler and creating it again.
    handler->num_video_channels = zelmar_get_num_video_channels();
    // Must stay after the count is filled in, or a reader could check a channel against 0.
    instance.store(handler, std::memory_order_release);
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_destroy(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    YXPTZPresetHandler *handler = current();
    if (handler == nullptr) {
        // A missing handler is an error here, although create accepts an existing one.
        set_error(error, YX_PTZ_ERROR_INSTANCE, PRESET_HANDLER_MISSING);
        return FALSE;
    }
    // The pointer is withdrawn before the memory goes back, so a later load finds NULL instead of
    // a freed block.
    instance.store(nullptr, std::memory_order_release);
    g_slice_free1(sizeof(YXPTZPresetHandler), handler);
    return TRUE;
}

// Creates a preset under a name and has the service write its number to preset_number, which is
// therefore required.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_create_preset_name(
    YXPTZControlQueueGroup *group, gint channel, const gchar *preset_name, gint32 *preset_number,
    GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error,
        [&](GError **e) {
            // The name is tested first and && stops at the first failure, so a single error is set
            // even when both arguments are missing.
            return check_preset_name(preset_name, e) &&
                   check_given(preset_number, "The preset_number parameter is not valid", e);
        },
        [&](GError **service_error) {
            // group->name is read inside this call, which run_preset_operation makes after
            // check_group has passed. Reading it earlier would dereference a NULL group.
            return zelmar_create_preset_name(channel, group->name, 0, preset_name, preset_number,
                                             service_error);
        });
}

// The number is not checked on this side; a refusal by the service comes back with the preset
// code.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_remove_preset_number(
    YXPTZControlQueueGroup *group, gint channel, gint32 preset_number, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(group, channel, error, no_own_checks, [&](GError **service_error) {
        return zelmar_remove_preset_number(channel, group->name, 0, preset_number, service_error);
    });
}

extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_remove_preset_name(
    YXPTZControlQueueGroup *group, gint channel, const gchar *preset_name, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error, [&](GError **e) { return check_preset_name(preset_name, e); },
        [&](GError **service_error) {
            return zelmar_remove_preset_name(channel, group->name, 0, preset_name, service_error);
        });
}

// Both the number and preset_arg go to the service as given.
extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_set_preset_number(
    YXPTZControlQueueGroup *group, gint channel, gint32 preset_number, gint32 preset_arg,
    GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(group, channel, error, no_own_checks, [&](GError **service_error) {
        return zelmar_set_preset_number(channel, group->name, 0, preset_number, preset_arg,
                                        service_error);
    });
}

extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_set_preset_name(YXPTZControlQueueGroup *group,
                                                                     gint channel,
                                                                     const gchar *preset_name,
                                                                     gint32 preset_arg,
                                                                     GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error, [&](GError **e) { return check_preset_name(preset_name, e); },
        [&](GError **service_error) {
            return zelmar_set_preset_name(channel, group->name, 0, preset_name, preset_arg,
                                          service_error);
        });
}

// Returns a list whose entries and links belong to the caller; g_list_free_full with g_free
// matches how the entries are released on failure. NULL means either failure or no presets, and
// the error tells them apart.
extern "C" YX_PTZ_API GList *yx_ptz_preset_handler_query_presets(YXPTZControlQueueGroup *group,
                                                                 gint channel, gint32 query_arg,
                                                                 GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    // These start empty because a failed check returns before the service has written them, and
    // the failure path below then has nothing to free.
    ZelmarPreset **presets = nullptr;
    guint16 count = 0;
    const gboolean result =
        run_preset_operation(group, channel, error, no_own_checks, [&](GError **service_error) {
            return zelmar_query_presets(channel, group->name, 0, query_arg, &presets, &count,
                                        service_error);
        });
    if (result == 0) {
        free_presets(presets, count);
        return nullptr;
    }
    GList *list = preset_list(presets, count);
    // Just the array is freed: its entries now live in the list. g_free also accepts the NULL
    // array of an empty answer.
    g_free(presets);
    return list;
}
