// The preset handler and the operations that create, remove, set and list the
// presets the service keeps for each channel.
#include "preset/preset.h"

#include "zelmar.h"

namespace yxptz
{
namespace
{

YXPTZPresetHandler *instance = nullptr;

constexpr char NO_HANDLER[] = "The PTZ preset handler instance is not created";

// The service's entries, in its order, as a list that takes them over
// unchanged. Built from the back so that each entry costs one prepend. A NULL
// array is an empty list whatever the count says.
GList *preset_list(ZelmarPreset **presets, guint16 count) noexcept
{
    if (presets == nullptr)
        return nullptr;
    GList *list = nullptr;
    for (guint i = count; i > 0; --i)
        list = g_list_prepend(list, presets[i - 1]);
    return list;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

const YXPTZPresetHandler *yxptz::preset_handler_instance() noexcept
{
    return instance;
}

bool yxptz::check_preset_target(const YXPTZControlQueueGroup *group, gint channel,
                                GError **error) noexcept
{
    if (instance == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, NO_HANDLER);
        return false;
    }
    return check_group(group, error) && check_channel(channel, instance->num_video_channels, error);
}

extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_create(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (instance != nullptr)
        return TRUE;
    instance = static_cast<YXPTZPresetHandler *>(g_slice_alloc0(sizeof(YXPTZPresetHandler)));
    instance->num_video_channels = zelmar_get_num_video_channels();
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_destroy(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (instance == nullptr) {
        set_error(error, YX_PTZ_ERROR_INSTANCE, NO_HANDLER);
        return FALSE;
    }
    g_slice_free1(sizeof(YXPTZPresetHandler), instance);
    instance = nullptr;
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_preset_handler_create_preset_name(
    YXPTZControlQueueGroup *group, gint channel, const gchar *preset_name, gint32 *preset_number,
    GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return run_preset_operation(
        group, channel, error,
        [&](GError **e) {
            return check_preset_name(preset_name, e) &&
                   check_given(preset_number, "The preset_number parameter is not valid", e);
        },
        [&](GError **service_error) {
            return zelmar_create_preset_name(channel, group->name, 0, preset_name, preset_number,
                                             service_error);
        });
}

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

extern "C" YX_PTZ_API GList *yx_ptz_preset_handler_query_presets(YXPTZControlQueueGroup *group,
                                                                 gint channel, gint32 query_arg,
                                                                 GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    ZelmarPreset **presets = nullptr;
    guint16 count = 0;
    const gboolean result =
        run_preset_operation(group, channel, error, no_own_checks, [&](GError **service_error) {
            return zelmar_query_presets(channel, group->name, 0, query_arg, &presets, &count,
                                        service_error);
        });
    if (result == 0)
        return nullptr;
    GList *list = preset_list(presets, count);
    g_free(presets);
    return list;
}
