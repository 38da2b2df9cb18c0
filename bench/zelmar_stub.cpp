// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The service stub: every call succeeds at once, on one channel.
#include "zelmar_stub.h"

#include <atomic>

namespace
{

// Counted without ordering: the counts are read after the calls they count.
std::atomic<std::size_t> records{0};
std::atomic<std::size_t> call_count{0};

// Borrowed from the caller of set_presets() and read by zelmar_query_presets(). Neither variable
// is atomic or locked, so they must not be set while another thread queries.
ZelmarPreset **entries = nullptr;
guint16 entry_count = 0;

// Each service function below passes through here exactly once, directly or by way of hand_back(),
// which is what makes calls() equal to the number of service calls.
gboolean answer()
{
    call_count.fetch_add(1, std::memory_order_relaxed);
    return TRUE;
}

// T follows from the type of the out pointer, so one body serves the status, limits and capability
// records. The record is zero-filled and becomes the caller's, to be released with g_free. It
// already counts the call: a function using it must not call answer() as well.
template <typename T>
gboolean hand_back(T **out)
{
    records.fetch_add(1, std::memory_order_relaxed);
    *out = g_new0(T, 1);
    return answer();
}

} // namespace

// Keeps the pointer, not a copy, so the array must outlive the queries that follow. count is in
// entries, not bytes.
void zelmar_stub::set_presets(ZelmarPreset **presets, guint16 count)
{
    entries = presets;
    entry_count = count;
}

std::size_t zelmar_stub::records_handed_out()
{
    return records.load(std::memory_order_relaxed);
}

std::size_t zelmar_stub::calls()
{
    return call_count.load(std::memory_order_relaxed);
}

extern "C" {

gboolean zelmar_init(void)
{
    return answer();
}

gboolean zelmar_cleanup(void)
{
    return answer();
}

// Returns a number of channels rather than a success flag, so the result of answer() is dropped
// and only its counting matters.
gint zelmar_get_num_video_channels(void)
{
    answer();
    return 1;
}

// Every group gets the id 0, whatever name or priority values are passed.
gboolean zelmar_add_user_group(const gchar *, gint32, gint32, gint32, gint32, gint32 *group_id,
                               GError **)
{
    *group_id = 0;
    return answer();
}

gboolean zelmar_remove_user_group(gint32, GError **)
{
    return answer();
}

gboolean zelmar_queue(gint, const gchar *, gint32, gint32, gint32 *, gint32 *, gint32 *, GError **)
{
    return answer();
}

// The parameters are unnamed because none is looked at: no position is stored, and a later status
// record is still all zeros.
gboolean zelmar_move_ptz_ext(gint32, gint, const gchar *, gint32, ZelmarFixed, ZelmarFixed, gint32,
                             gint32, ZelmarFixed, ZelmarFixed, gint32, gint32, ZelmarFixed,
                             ZelmarFixed, gint32, gint32, ZelmarFixed, ZelmarFixed, gint32, gint32,
                             ZelmarFixed, ZelmarFixed, gint32, gint32, ZelmarFixed, ZelmarFixed,
                             gint32, gint32, ZelmarFixed, ZelmarFixed, gint32, gint32, gint32,
                             gint32, GError **)
{
    return answer();
}

gboolean zelmar_get_ptz_status(gint, ZelmarPtzStatus **status, GError **)
{
    return hand_back(status);
}

gboolean zelmar_get_ptz_limits(gint, ZelmarPtzLimits **limits, GError **)
{
    return hand_back(limits);
}

gboolean zelmar_get_ptz_driver_capabilities(gint, ZelmarPtzCapabilities **caps, GError **)
{
    // hand_back() has to run first, since it allocates the record that the mask is written to.
    // 0x3FF sets the low ten bits; the rest of the record stays zero.
    const gboolean ok = hand_back(caps);
    (*caps)->mask = 0x3FF;
    return ok;
}

// Never moving, so a caller that waits for standstill is done after its first query.
gboolean zelmar_is_ptz_moving(gint, gboolean *is_moving, GError **)
{
    *is_moving = FALSE;
    return answer();
}

gboolean zelmar_create_preset_name(gint, const gchar *, gint32, const gchar *, gint32 *number,
                                   GError **)
{
    *number = 1;
    return answer();
}

gboolean zelmar_remove_preset_number(gint, const gchar *, gint32, gint32, GError **)
{
    return answer();
}

gboolean zelmar_remove_preset_name(gint, const gchar *, gint32, const gchar *, GError **)
{
    return answer();
}

gboolean zelmar_set_preset_number(gint, const gchar *, gint32, gint32, gint32, GError **)
{
    return answer();
}

gboolean zelmar_set_preset_name(gint, const gchar *, gint32, const gchar *, gint32, GError **)
{
    return answer();
}

// The callback is not invoked, here or in the other goto functions; success is reported by the
// return value alone.
gboolean zelmar_goto_preset_number(gint32, gint, const gchar *, gint32, gint32, ZelmarFixed,
                                   ZelmarCallback, gpointer, GError **)
{
    return answer();
}

gboolean zelmar_goto_preset_name(gint32, gint, const gchar *, gint32, const gchar *, ZelmarFixed,
                                 ZelmarCallback, gpointer, GError **)
{
    return answer();
}

gboolean zelmar_goto_home(gint32, gint, const gchar *, gint32, ZelmarFixed, ZelmarCallback,
                          gpointer, GError **)
{
    return answer();
}

// Only the array of pointers is copied: 3 entries take 3 * 8 = 24 bytes on a 64-bit system, and
// the presets themselves stay shared with whoever set them up. With a count of 0, g_memdup2
// returns NULL. The array is not added to the count of records.
gboolean zelmar_query_presets(gint, const gchar *, gint32, gint32, ZelmarPreset ***presets,
                              guint16 *count, GError **)
{
    // A fresh array of the entries set up, as the service hands it back.
    *presets = static_cast<ZelmarPreset **>(g_memdup2(entries, entry_count * sizeof *entries));
    *count = entry_count;
    return answer();
}

} // extern "C"
