// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "presets.h"

#include <cmath>

#include "axes.h"
#include "error.h"
#include "format.h"

namespace zelmar_sim
{
namespace
{

// The pointer leads into cs.presets and is good only until a preset is inserted or erased.
Preset *preset_by_number(ChannelState &cs, gint32 number)
{
    for (Preset &p : cs.presets) {
        if (p.number == number)
            return &p;
    }
    return nullptr;
}

Preset *preset_by_name(ChannelState &cs, const char *name)
{
    for (Preset &p : cs.presets) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// The ref must have passed check_ref(), since preset_by_name() compares the name without testing
// for NULL.
Preset *find_preset(ChannelState &cs, gint channel, PresetRef ref, GError **error)
{
    Preset *p = ref.by_name ? preset_by_name(cs, ref.name) : preset_by_number(cs, ref.number);
    if (p != nullptr)
        return p;
    if (ref.by_name)
        fail(error, ERROR_NOT_FOUND, "video channel %d has no preset named “%s”", channel,
             ref.name);
    else
        fail(error, ERROR_NOT_FOUND, "video channel %d has no preset number %d", channel,
             ref.number);
    return nullptr;
}

// Only a missing name is caught here; a number or name that no preset has is left to
// find_preset(), which can look at the channel's state.
gboolean check_ref(PresetRef ref, GError **error)
{
    if (ref.by_name && ref.name == nullptr) {
        fail(error, ERROR_INVALID, "the preset name is missing");
        return FALSE;
    }
    return TRUE;
}

gboolean check_preset_name(const char *name, GError **error)
{
    if (name == nullptr || !valid_name(name, ZELMAR_PRESET_NAME_MAX, false)) {
        fail(error, ERROR_INVALID,
             "a preset name must be 1 to %d bytes of UTF-8 without control characters",
             ZELMAR_PRESET_NAME_MAX);
        return FALSE;
    }
    return TRUE;
}

// The position is computed for `now`, so an axis under way is stored at the point it has reached.
void store_position(const ChannelConfig &cc, const ChannelState &cs, Preset &p, gint64 now,
                    double ts)
{
    const Position at = position_of(cc, cs, now, ts);
    p.pan = at.pan;
    p.tilt = at.tilt;
    p.zoom = at.zoom;
}

// Stores the current position under a new name with the lowest free number.
gboolean add_preset(const ChannelConfig &cc, ChannelState &cs, gint channel, const char *name,
                    gint64 now, double ts, gint32 &created, GError **error)
{
    // Tested before the room, so that a taken name is reported as such on a full channel too.
    if (const Preset *same = preset_by_name(cs, name)) {
        fail(error, ERROR_EXISTS, "video channel %d already has a preset named “%s” (number %d)",
             channel, name, same->number);
        return FALSE;
    }
    if (cs.presets.size() >= static_cast<size_t>(cc.max_presets)) {
        fail(error, ERROR_FULL,
             "video channel %d has no room for another preset (max_presets is %d)", channel,
             cc.max_presets);
        return FALSE;
    }
    // The list is kept in number order.
    Preset p;
    // The loop walks on while the numbers run 1, 2, 3 without a gap: with 1, 2 and 4 it stops at 4
    // with number 3, and inserting there keeps the order this search relies on. Without a gap it
    // ends behind the last preset.
    p.number = 1;
    auto at = cs.presets.begin();
    while (at != cs.presets.end() && at->number == p.number) {
        ++at;
        p.number++;
    }
    p.name = name;
    store_position(cc, cs, p, now, ts);
    created = p.number;
    cs.presets.insert(at, std::move(p));
    return TRUE;
}

// The caller owns the entry, which is allocated with GLib. Pan and tilt are narrowed to float, and
// zoom is rounded to the nearest whole number, halves away from zero: 2.5 becomes 3.
ZelmarPreset *entry_of(const Preset &p)
{
    ZelmarPreset *entry = g_new0(ZelmarPreset, 1);
    entry->number = p.number;
    g_strlcpy(entry->name, p.name.c_str(), sizeof entry->name);
    entry->pan = static_cast<gfloat>(p.pan);
    entry->tilt = static_cast<gfloat>(p.tilt);
    entry->zoom = static_cast<gint32>(std::lround(p.zoom));
    return entry;
}

} // namespace

// Arguments are checked before on_channel() is called, so a bad one fails without touching the
// channel's state. add_preset() does the work inside the callback, and the new number comes back
// through `created`.
gboolean create_preset(Context &c, gint channel, const char *group, const char *name,
                       gint32 *number, std::string &detail, GError **error)
{
    const ChannelConfig *cc = channel_config(c, channel, error);
    if (cc == nullptr || !check_preset_name(name, error))
        return FALSE;
    // This has to be known before the preset is stored: otherwise one could be made whose number
    // cannot be handed back.
    if (number == nullptr) {
        fail(error, ERROR_INVALID, "the preset number pointer is missing");
        return FALSE;
    }
    const double ts = c.config.time_scale;
    gint32 created = 0;
    const gboolean ok = on_channel(
        c, channel, group, Access::write, true,
        [&](State &, ChannelState &cs, const Group &, gint64 now, GError **e) -> gboolean {
            return add_preset(*cc, cs, channel, name, now, ts, created, e);
        },
        error);
    // After a failure `*number` and `detail` stay as the caller had them.
    if (!ok)
        return FALSE;
    *number = created;
    detail = format(" number=%d", created);
    return TRUE;
}

gboolean remove_preset(Context &c, gint channel, const char *group, PresetRef ref, GError **error)
{
    if (channel_config(c, channel, error) == nullptr || !check_ref(ref, error))
        return FALSE;
    return on_channel(
        c, channel, group, Access::write, true,
        [&](State &, ChannelState &cs, const Group &, gint64, GError **e) -> gboolean {
            Preset *p = find_preset(cs, channel, ref, e);
            if (p == nullptr)
                return FALSE;
            // Subtracting data() turns the pointer into an index for the iterator. The other
            // presets keep their numbers, and the one freed is open to add_preset() again.
            cs.presets.erase(cs.presets.begin() + (p - cs.presets.data()));
            return TRUE;
        },
        error);
}

// Overwrites the position of an existing preset, keeping its number and name; a preset that does
// not exist is an error and is not created.
gboolean set_preset(Context &c, gint channel, const char *group, PresetRef ref, gint32 preset_arg,
                    GError **error)
{
    const ChannelConfig *cc = channel_config(c, channel, error);
    if (cc == nullptr || !check_ref(ref, error))
        return FALSE;
    if (preset_arg != 0) {
        fail(error, ERROR_INVALID, "preset_arg %d is not supported (0 stores the current position)",
             preset_arg);
        return FALSE;
    }
    const double ts = c.config.time_scale;
    return on_channel(
        c, channel, group, Access::write, true,
        [&](State &, ChannelState &cs, const Group &, gint64 now, GError **e) -> gboolean {
            Preset *p = find_preset(cs, channel, ref, e);
            if (p == nullptr)
                return FALSE;
            store_position(*cc, cs, *p, now, ts);
            return TRUE;
        },
        error);
}

// The callback is handed to check_invocation() and not otherwise used here.
gboolean goto_preset(Context &c, gint32 invoke_type, gint channel, const char *group, PresetRef ref,
                     ZelmarFixed speed, ZelmarCallback callback, std::string &detail,
                     GError **error)
{
    const ChannelConfig *cc = channel_config(c, channel, error);
    if (cc == nullptr || !check_invocation(invoke_type, callback, error) || !check_ref(ref, error))
        return FALSE;
    const double ts = c.config.time_scale;
    return on_channel(
        c, channel, group, Access::write, true,
        [&](State &, ChannelState &cs, const Group &, gint64 now, GError **e) -> gboolean {
            const Preset *p = find_preset(cs, channel, ref, e);
            if (p == nullptr)
                return FALSE;
            // Written inside the callback, where `p` is at hand, and only for a preset that was
            // found.
            detail = format(" to preset %d “%s” (pan %g, tilt %g, zoom %g)", p->number,
                            p->name.c_str(), p->pan, p->tilt, p->zoom);
            move_to_position(*cc, cs, Position{p->pan, p->tilt, p->zoom}, speed, now, ts);
            return TRUE;
        },
        error);
}

// The home position comes from the channel's configuration, so no lookup can fail in the callback:
// errors come from the checks before it or from on_channel() itself.
gboolean goto_home(Context &c, gint32 invoke_type, gint channel, const char *group,
                   ZelmarFixed speed, ZelmarCallback callback, GError **error)
{
    const ChannelConfig *cc = channel_config(c, channel, error);
    if (cc == nullptr || !check_invocation(invoke_type, callback, error))
        return FALSE;
    const double ts = c.config.time_scale;
    const Position home{cc->home_pan, cc->home_tilt, cc->home_zoom};
    return on_channel(
        c, channel, group, Access::write, true,
        [&](State &, ChannelState &cs, const Group &, gint64 now, GError **) -> gboolean {
            move_to_position(*cc, cs, home, speed, now, ts);
            return TRUE;
        },
        error);
}

gboolean query_presets(Context &c, gint channel, const char *group, gint32 query_arg,
                       ZelmarPreset ***presets, guint16 *count, std::string &detail, GError **error)
{
    if (channel_config(c, channel, error) == nullptr)
        return FALSE;
    if (presets == nullptr || count == nullptr) {
        fail(error, ERROR_INVALID, "the presets or count pointer is missing");
        return FALSE;
    }
    if (query_arg != 0) {
        fail(error, ERROR_INVALID, "query_arg %d is not supported (0 lists every preset)",
             query_arg);
        return FALSE;
    }
    std::vector<Preset> found;
    // This one asks for Access::read and passes false, where the functions that change presets or
    // move the camera pass Access::write and true.
    const gboolean ok = on_channel(
        c, channel, group, Access::read, false,
        [&](State &, ChannelState &cs, const Group &, gint64, GError **) -> gboolean {
            // The list is copied out so that the result array is built after on_channel() has
            // returned, and only when it succeeded.
            found = cs.presets;
            return TRUE;
        },
        error);
    if (!ok)
        return FALSE;
    // A channel without presets gives a NULL array and a count of 0. The array has no closing
    // NULL, so its length is known only from `count`; it and its entries are separate allocations
    // that pass to the caller.
    ZelmarPreset **array = found.empty() ? nullptr : g_new(ZelmarPreset *, found.size());
    detail = format(" count=%zu", found.size());
    for (size_t i = 0; i < found.size(); i++) {
        array[i] = entry_of(found[i]);
        // Two presets numbered 1 and 3 give “ count=2 [1 …, 3 …]”, with the quoted name after each
        // number.
        detail += format("%s%d %s", i == 0 ? " [" : ", ", array[i]->number,
                         quoted(array[i]->name).c_str());
    }
    if (!found.empty())
        detail += "]";
    *presets = array;
    *count = static_cast<guint16>(found.size());
    return TRUE;
}

} // namespace zelmar_sim
