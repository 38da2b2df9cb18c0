// A service that answers every call at once: the preset query with the
// entries the benchmark set up, every other call with success.
#include "zelmar_stub.h"

#include <cstring>

namespace
{

ZelmarPreset **entries = nullptr;
guint16 entry_count = 0;

} // namespace

void zelmar_stub_set_presets(ZelmarPreset **presets, guint16 count)
{
    entries = presets;
    entry_count = count;
}

extern "C" {

gboolean zelmar_init(void)
{
    return TRUE;
}
gboolean zelmar_cleanup(void)
{
    return TRUE;
}
gint zelmar_get_num_video_channels(void)
{
    return 1;
}
gboolean zelmar_add_user_group(const gchar *, gint32, gint32, gint32, gint32, gint32 *group_id,
                               GError **)
{
    *group_id = 0;
    return TRUE;
}
gboolean zelmar_remove_user_group(gint32, GError **)
{
    return TRUE;
}
gboolean zelmar_queue(gint, const gchar *, gint32, gint32, gint32 *, gint32 *, gint32 *, GError **)
{
    return TRUE;
}
gboolean zelmar_move_ptz_ext(gint32, gint, const gchar *, gint32, ZelmarFixed, ZelmarFixed, gint32,
                             gint32, ZelmarFixed, ZelmarFixed, gint32, gint32, ZelmarFixed,
                             ZelmarFixed, gint32, gint32, ZelmarFixed, ZelmarFixed, gint32, gint32,
                             ZelmarFixed, ZelmarFixed, gint32, gint32, ZelmarFixed, ZelmarFixed,
                             gint32, gint32, ZelmarFixed, ZelmarFixed, gint32, gint32, gint32,
                             gint32, GError **)
{
    return TRUE;
}
gboolean zelmar_get_ptz_status(gint, ZelmarPtzStatus **status, GError **)
{
    *status = g_new0(ZelmarPtzStatus, 1);
    return TRUE;
}
gboolean zelmar_get_ptz_limits(gint, ZelmarPtzLimits **limits, GError **)
{
    *limits = g_new0(ZelmarPtzLimits, 1);
    return TRUE;
}
gboolean zelmar_get_ptz_driver_capabilities(gint, ZelmarPtzCapabilities **caps, GError **)
{
    *caps = g_new0(ZelmarPtzCapabilities, 1);
    (*caps)->mask = 0x3FF;
    return TRUE;
}
gboolean zelmar_is_ptz_moving(gint, gboolean *is_moving, GError **)
{
    *is_moving = FALSE;
    return TRUE;
}
gboolean zelmar_create_preset_name(gint, const gchar *, gint32, const gchar *, gint32 *, GError **)
{
    return TRUE;
}
gboolean zelmar_remove_preset_number(gint, const gchar *, gint32, gint32, GError **)
{
    return TRUE;
}
gboolean zelmar_remove_preset_name(gint, const gchar *, gint32, const gchar *, GError **)
{
    return TRUE;
}
gboolean zelmar_set_preset_number(gint, const gchar *, gint32, gint32, gint32, GError **)
{
    return TRUE;
}
gboolean zelmar_set_preset_name(gint, const gchar *, gint32, const gchar *, gint32, GError **)
{
    return TRUE;
}
gboolean zelmar_goto_preset_number(gint32, gint, const gchar *, gint32, gint32, ZelmarFixed,
                                   ZelmarCallback, gpointer, GError **)
{
    return TRUE;
}
gboolean zelmar_goto_preset_name(gint32, gint, const gchar *, gint32, const gchar *, ZelmarFixed,
                                 ZelmarCallback, gpointer, GError **)
{
    return TRUE;
}
gboolean zelmar_goto_home(gint32, gint, const gchar *, gint32, ZelmarFixed, ZelmarCallback,
                          gpointer, GError **)
{
    return TRUE;
}

// A fresh array of the benchmark's entries, as the service hands it back.
gboolean zelmar_query_presets(gint, const gchar *, gint32, gint32, ZelmarPreset ***presets,
                              guint16 *count, GError **)
{
    *presets = static_cast<ZelmarPreset **>(g_memdup2(entries, entry_count * sizeof *entries));
    *count = entry_count;
    return TRUE;
}

} // extern "C"
