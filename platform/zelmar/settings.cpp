// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "settings.h"

#include "error.h"

namespace zelmar_sim
{
namespace
{

using T = SettingType;

// Reads the mask already stored in `c`, so the result is right only once the capabilities row has
// been handled. A mask of 0x3FF gives 19999, and 0x1FF, with bit 0x200 clear, gives 9999. The
// capabilities row and both zoom limit rows share it, which keeps their idea of the top step the
// same.
gint32 top_zoom(const ChannelConfig &c)
{
    return (c.capabilities & 0x200) != 0 ? 19999 : 9999;
}

// A home position left out stands within the limits.
void clamp_into(double &home, Range r)
{
    // With pan limits 10 to 90, a home pan of 0 becomes 10; a value already inside the limits is
    // unchanged, so this can run whether the key was given or not. The limits must be final and
    // not empty by then.
    home = CLAMP(home, static_cast<double>(r.min), static_cast<double>(r.max));
}

} // namespace

// The void pointer from `at` carries no type, so the row's SettingType must match the member it
// points to: a decimal row needs a double, for example. `channels` lands in CameraGroup itself,
// the other rows in the Config it refers to. above_min makes time_scale refuse 0, while
// lock_timeout accepts it. The default is only descriptive text, as Setting has no field for a
// default value; editing it does not change what a missing key yields. The range text likewise has
// to be kept in step with the numbers by hand.
const Setting<CameraGroup> CAMERA_SETTINGS[] = {
    {"channels", T::whole, 1, MAX_CHANNELS, false,
     "the highest `N` of the `[channel N]` groups, else 1", "1 to 64", "number of video channels",
     [](CameraGroup &g) -> void * { return &g.channels; }},
    {"time_scale", T::decimal, 0, MAX_TIME_SCALE, true, "1", "above 0 to 1000000",
     "camera seconds per real second: every speed and every timeout of the control queue runs "
     "this much faster",
     [](CameraGroup &g) -> void * { return &g.config.time_scale; }},
    {"clock", T::clock, 0, 0, false, "`real`", "`real` or `manual`",
     "`manual`: the camera's clock stands still until a test moves it on (see \"The manual "
     "clock\"); `time_scale` does not apply",
     [](CameraGroup &g) -> void * { return &g.config.manual_clock; }},
    {"lock_timeout", T::decimal, 0, MAX_LOCK_TIMEOUT, false, "5", "0 to 3600",
     "real seconds a call waits at most for the state file's lock (0: it tries once); then it "
     "fails",
     [](CameraGroup &g) -> void * { return &g.config.lock_timeout; }},
};
// Taken here because the header declares the array without a size, so sizeof works only where the
// rows are visible. A new row is counted without further change.
const gsize N_CAMERA_SETTINGS = G_N_ELEMENTS(CAMERA_SETTINGS);

const Setting<ChannelConfig> CHANNEL_SETTINGS[] = {
    {"ptz", T::boolean, 0, 0, false, "`true`", "`true`/`false` (or 1/0)",
     "`false`: a channel without PTZ; its capability probe and every other call on it fail with "
     "\"video channel N has no PTZ\"",
     [](ChannelConfig &c) -> void * { return &c.ptz; }},
    {"capabilities", T::mask, 0, 0x3FF, false, "`0x3FF`", "0 to 0x3FF, decimal or 0x hex",
     "capability mask: 0x001/0x002/0x004 absolute/relative/continuous pan, 0x008/0x010/0x020 "
     "tilt, 0x040/0x080/0x100 zoom, 0x200 the wide zoom range (steps 0 to 19999 rather than 0 to "
     "9999). A move of a kind whose bit is clear fails; a continuous move at speed 0 (a stop) is "
     "always accepted",
     [](ChannelConfig &c) -> void * { return &c.capabilities; }, nullptr,
     [](ChannelConfig &c) { c.zoom.max = top_zoom(c); }},
    {"pan_min", T::whole, -360, 360, false, "-180", "whole degrees, -360 to 360", "lower pan limit",
     [](ChannelConfig &c) -> void * { return &c.pan.min; }},
    {"pan_max", T::whole, -360, 360, false, "180", "whole degrees, -360 to 360, at least `pan_min`",
     "upper pan limit", [](ChannelConfig &c) -> void * { return &c.pan.max; }, nullptr, nullptr,
     true},
    {"tilt_min", T::whole, -180, 180, false, "-90", "whole degrees, -180 to 180",
     "lower tilt limit", [](ChannelConfig &c) -> void * { return &c.tilt.min; }},
    {"tilt_max", T::whole, -180, 180, false, "20",
     "whole degrees, -180 to 180, at least `tilt_min`", "upper tilt limit",
     [](ChannelConfig &c) -> void * { return &c.tilt.max; }, nullptr, nullptr, true},
    {"zoom_min", T::whole, 0, 19999, false, "0", "zoom steps, 0 to 19999 (to 9999 without 0x200)",
     "lower zoom limit", [](ChannelConfig &c) -> void * { return &c.zoom.min; },
     [](const ChannelConfig &c) {
         // Narrows the row's fixed 0 to 19999 by the mask: 12000 fits with 0x3FF but not with
         // 0x1FF, where the range ends at 9999.
         return Range{0, top_zoom(c)};
     }},
    {"zoom_max", T::whole, 0, 19999, false, "19999 (9999 without 0x200)",
     "zoom steps, 0 to 19999 (to 9999 without 0x200), at least `zoom_min`", "upper zoom limit",
     [](ChannelConfig &c) -> void * { return &c.zoom.max; },
     [](const ChannelConfig &c) {
         // The lower end stays 0 rather than `zoom_min`; upper_end covers the relation between the
         // two. With `zoom_min` 5000, a `zoom_max` of 4000 lies within this range, yet leaves an
         // empty one.
         return Range{0, top_zoom(c)};
     },
     nullptr, true},
    {"max_pan_speed", T::decimal, 0, 10000, true, "120", "above 0 to 10000",
     "degrees per camera second at service speed 100.0",
     [](ChannelConfig &c) -> void * { return &c.max_pan_speed; }},
    {"max_tilt_speed", T::decimal, 0, 10000, true, "90", "above 0 to 10000",
     "degrees per camera second at service speed 100.0",
     [](ChannelConfig &c) -> void * { return &c.max_tilt_speed; }},
    {"max_zoom_speed", T::decimal, 0, 1e6, true, "10000", "above 0 to 1000000",
     "zoom steps per camera second at service speed 100.0",
     [](ChannelConfig &c) -> void * { return &c.max_zoom_speed; }},
    {"default_speed", T::decimal, 0, 100, true, "50", "above 0 to 100",
     "the service speed of a move that asks for speed 0",
     [](ChannelConfig &c) -> void * { return &c.default_speed; }},
    {"home_pan", T::decimal, -360, 360, false, "0 (moved into the limits)",
     "within the pan limits; decimals allowed",
     "the home position's pan, and where a fresh camera stands",
     [](ChannelConfig &c) -> void * { return &c.home_pan; },
     [](const ChannelConfig &c) { return c.pan; },
     [](ChannelConfig &c) { clamp_into(c.home_pan, c.pan); }},
    {"home_tilt", T::decimal, -180, 180, false, "0 (moved into the limits)",
     "within the tilt limits; decimals allowed", "the home position's tilt",
     [](ChannelConfig &c) -> void * { return &c.home_tilt; },
     [](const ChannelConfig &c) { return c.tilt; },
     [](ChannelConfig &c) { clamp_into(c.home_tilt, c.tilt); }},
    {"home_zoom", T::decimal, 0, 19999, false, "0 (moved into the limits)",
     "within the zoom limits; decimals allowed", "the home position's zoom step",
     [](ChannelConfig &c) -> void * { return &c.home_zoom; },
     [](const ChannelConfig &c) { return c.zoom; },
     [](ChannelConfig &c) { clamp_into(c.home_zoom, c.zoom); }},
    {"h_fov_wide", T::decimal, 0, 179, true, "62", "above 0 to 179",
     "horizontal field of view in degrees at `zoom_min`",
     [](ChannelConfig &c) -> void * { return &c.h_fov_wide; }},
    {"h_fov_tele", T::decimal, 0, 179, true, "2.5", "above 0 to `h_fov_wide`",
     "horizontal field of view in degrees at `zoom_max`",
     [](ChannelConfig &c) -> void * { return &c.h_fov_tele; }},
    {"aspect_ratio", T::aspect, 0.1, 10, false, "`16:9`", "`W:H` or a number, 0.1 to 10",
     "width over height of the picture, for the vertical field of view",
     [](ChannelConfig &c) -> void * { return &c.aspect_ratio; }},
    {"max_presets", T::whole, 0, MAX_PRESETS, false, "100", "0 to 1000",
     "presets the channel can hold", [](ChannelConfig &c) -> void * { return &c.max_presets; }},
};
// Counts the rows at compile time, like N_CAMERA_SETTINGS; a loop over the channel rows must go
// from first to last for their hooks to see the right values.
const gsize N_CHANNEL_SETTINGS = G_N_ELEMENTS(CHANNEL_SETTINGS);

// These rows hold text alone, with no pointer to a value or numeric range. The limits named for
// the time scale and lock timeout repeat those in CAMERA_SETTINGS, so a change to one table needs
// the same change in the other.
const Variable VARIABLES[] = {
    {"ZELMAR_SIM_CONFIG", "path of the camera's configuration, a GLib key file",
     "the built-in configuration"},
    {"ZELMAR_SIM_STATE",
     "path of the state file (a relative path is taken from the working folder at start-up)",
     "`$XDG_STATE_HOME/zelmar-sim/camera.state`, or `~/.local/state/zelmar-sim/camera.state` "
     "without `XDG_STATE_HOME`; with `ZELMAR_SIM_CONFIG` set, `camera-<digest>.state` in the same "
     "folder, where the digest is the first 12 hex digits of the SHA-256 of the configuration's "
     "absolute path, so that each configuration has a camera of its own; with a manual clock "
     "`camera-manual.state` or `camera-<digest>-manual.state`"},
    {"ZELMAR_SIM_TIME_SCALE",
     "overrides `time_scale` of the configuration: a number in plain decimal above 0 and at most "
     "1000000",
     "the configuration's `time_scale`"},
    {"ZELMAR_SIM_CLOCK", "overrides `clock` of the configuration: `real` or `manual`",
     "the configuration's `clock`"},
    {"ZELMAR_SIM_LOCK_TIMEOUT",
     "overrides `lock_timeout` of the configuration: seconds in plain decimal from 0 to 3600",
     "the configuration's `lock_timeout`"},
    {"ZELMAR_SIM_TRACE",
     "`stderr`, or the path of a regular file to append to (created with mode 0644; a symbolic "
     "link, a FIFO or a device there is refused): one line per service call",
     "no trace"},
    {"ZELMAR_SIM_FAIL", "operations that fail on request", "nothing fails on request"},
};
const gsize N_VARIABLES = G_N_ELEMENTS(VARIABLES);

// Each row carries its code, so a meaning is tied to the code and not to the row's position.
// ERROR_STATE also comes from open_lock_file, when the lock file is a symbolic link or not a
// regular file of this user. ERROR_BUSY concerns waiting for a lock, whereas ERROR_CONTROLLED
// concerns the control queue of a channel.
const ErrorMeaning ERROR_MEANINGS[] = {
    {ERROR_CONFIG, "a bad configuration or environment setting"},
    {ERROR_STATE, "the state file is corrupt, unreadable or cannot be written"},
    {ERROR_INVALID, "an argument that is not acceptable"},
    {ERROR_NO_CHANNEL, "no such video channel"},
    {ERROR_NO_PTZ, "the channel has no PTZ"},
    {ERROR_UNSUPPORTED, "the channel lacks the capability for that move"},
    {ERROR_NOT_FOUND, "no such preset or user group, or a poll from a group not in the queue"},
    {ERROR_EXISTS, "a preset of that name exists already"},
    {ERROR_CONTROLLED, "another user group holds control of the channel"},
    {ERROR_FULL, "no room for another preset or user group"},
    {ERROR_INJECTED, "a failure asked for through `ZELMAR_SIM_FAIL`"},
    {ERROR_BUSY, "the state file's lock stayed taken for `lock_timeout`"},
    {ERROR_REAL_CLOCK, "a control of the manual clock on a camera whose clock is real"},
};
// Follows the rows above, not the set of codes: a new error code is included only once it has a
// row.
const gsize N_ERROR_MEANINGS = G_N_ELEMENTS(ERROR_MEANINGS);

} // namespace zelmar_sim
