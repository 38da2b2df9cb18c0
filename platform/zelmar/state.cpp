#include "state.h"

#include <cstring>

namespace zelmar_sim
{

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
    const gsize length = std::strlen(name);
    if (length > max || (length == 0 && !allow_empty))
        return false;
    for (const char *p = name; *p != '\0'; p = g_utf8_next_char(p)) {
        if (g_unichar_iscntrl(g_utf8_get_char(p)))
            return false;
    }
    return true;
}

State initial_state(const Config &config, gint64 now)
{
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
