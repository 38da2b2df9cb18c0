// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "state.h"

#include <cstring>

namespace zelmar_sim
{

// Supplies what building and checking a state needs: axis limits from the configuration, a fresh
// camera at its home positions, and the rules for names and groups. initial_state feeds the limits
// to each axis, and group_fault relies on valid_name.
Limits pan_limits(const ChannelConfig &c)
{
    return Limits{static_cast<double>(c.pan.min), static_cast<double>(c.pan.max)};
}

Limits tilt_limits(const ChannelConfig &c)
{
    return Limits{static_cast<double>(c.tilt.min), static_cast<double>(c.tilt.max)};
}

Limits zoom_limits(const ChannelConfig &c)
{
    return Limits{static_cast<double>(c.zoom.min), static_cast<double>(c.zoom.max)};
}

bool valid_name(const char *name, gsize max, bool allow_empty)
{
    if (name == nullptr || !g_utf8_validate(name, -1, nullptr))
        return false;
    // Counts bytes, not characters, so a name of two-byte letters reaches `max` at half as many
    // letters.
    const gsize length = std::strlen(name);
    if (length > max || (length == 0 && !allow_empty))
        return false;
    for (const char *p = name; *p != '\0'; p = g_utf8_next_char(p)) {
        if (g_unichar_iscntrl(g_utf8_get_char(p)))
            return false;
    }
    return true;
}

// Call it before adding `g` to the state: a group already in there would clash with itself, and
// the size check leaves room for one more.
std::string group_fault(const Group &g, const State &state)
{
    if (g.id < 0 || g.id >= state.next_group_id)
        return "group id beyond next_group_id";
    if (state.groups.size() >= static_cast<size_t>(MAX_GROUPS))
        return "too many groups";
    // The length comparison finds a NUL inside the string, which valid_name cannot see.
    if (!valid_name(g.name.c_str(), MAX_NAME, true) || g.name.size() != std::strlen(g.name.c_str()))
        return "not a valid name";
    if (g.users < 1)
        return "no users";
    if (g.holders.size() > static_cast<size_t>(g.users))
        return "more holders than users";
    for (const Process &p : g.holders) {
        if (p.pid < 1)
            return "a holder without a process";
    }
    for (const Group &other : state.groups) {
        if (other.name == g.name)
            return "two groups of the same name";
        if (other.id == g.id)
            return "two groups of the same id";
    }
    return {};
}

State initial_state(const Config &config, gint64 now)
{
    // Only the channels are filled in; the clock stays real and ids start at 0.
    State state;
    for (const ChannelConfig &c : config.channels) {
        ChannelState channel;
        channel.pan = axis_at(c.home_pan, pan_limits(c), now);
        channel.tilt = axis_at(c.home_tilt, tilt_limits(c), now);
        channel.zoom = axis_at(c.home_zoom, zoom_limits(c), now);
        state.channels.push_back(std::move(channel));
    }
    return state;
}

} // namespace zelmar_sim
