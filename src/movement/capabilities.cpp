// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The kinds of move a channel supports, named after the capability bits of
// its PTZ driver.
#include "core/checks.h"
#include "movement/movement.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

struct Capability {
    guint32 flag;
    const char *name;
};

// In the order of the returned list; closed by a row with flag 0.
constexpr Capability CAPABILITIES[] = {
    {ZELMAR_CAP_ABS_PAN, "YX_PTZ_MOVE_ABS_PAN"},
    {ZELMAR_CAP_REL_PAN, "YX_PTZ_MOVE_REL_PAN"},
    {ZELMAR_CAP_CONT_PAN, "YX_PTZ_MOVE_CONT_PAN"},
    {ZELMAR_CAP_ABS_TILT, "YX_PTZ_MOVE_ABS_TILT"},
    {ZELMAR_CAP_REL_TILT, "YX_PTZ_MOVE_REL_TILT"},
    {ZELMAR_CAP_CONT_TILT, "YX_PTZ_MOVE_CONT_TILT"},
    {ZELMAR_CAP_ABS_ZOOM, "YX_PTZ_MOVE_ABS_ZOOM"},
    {ZELMAR_CAP_REL_ZOOM, "YX_PTZ_MOVE_REL_ZOOM"},
    {ZELMAR_CAP_CONT_ZOOM, "YX_PTZ_MOVE_CONT_ZOOM"},
    {0, nullptr},
};

} // namespace
} // namespace yxptz

using namespace yxptz;

extern "C" YX_PTZ_API GList *yx_ptz_movement_handler_get_move_capabilities(gint channel,
                                                                           GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error) ||
        !check_channel(channel, num_video_channels(handler), error))
        return nullptr;

    // The record is ours to free whatever the result.
    g_autofree ZelmarPtzCapabilities *caps = nullptr;
    g_autoptr(GError) service_error = nullptr;
    if (!zelmar_get_ptz_driver_capabilities(channel, &caps, &service_error)) {
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_MOVEMENT);
        return nullptr;
    }
    if (caps == nullptr)
        return nullptr;

    GList *list = nullptr;
    for (const Capability *row = CAPABILITIES; row->flag != 0; ++row)
        if ((caps->mask & row->flag) != 0)
            list = g_list_append(list, g_strdup(row->name));
    return list;
}
