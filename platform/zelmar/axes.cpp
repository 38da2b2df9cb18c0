// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "axes.h"

#include <cmath>

#include "error.h"

namespace zelmar_sim
{
namespace
{

// Indexed by AxisIndex and by move kind, so the order of the entries matters. The empty first
// entry of KIND_NAMES keeps kinds 1 to 3 aligned; check_motion returns before it would name kind
// 0.
const char *const AXIS_NAMES[] = {"pan", "tilt", "zoom"};
const char *const KIND_NAMES[] = {"", "absolutely", "relatively", "continuously"};

double to_double(ZelmarFixed v)
{
    // The result is exact, as a double holds every 32-bit word and dividing by a power of two
    // loses nothing: 98304 gives 1.5 and -32768 gives -0.5.
    return v / 65536.0;
}

// The share of the channel's maximum speed for a move at service speed
// `speed`: 0 (and anything below) means the channel's default speed, and
// anything above 100.0 is 100.0.
double speed_share(const ChannelConfig &cc, ZelmarFixed speed)
{
    double s = to_double(speed);
    // A word of 3276800 is speed 50.0 and yields 0.5, while 250.0 yields 1.0. The default goes
    // through the same cap.
    if (s <= 0.0)
        s = cc.default_speed;
    return MIN(s, 100.0) / 100.0;
}

double max_rate(const ChannelConfig &cc, int axis)
{
    switch (axis) {
    case PAN:
        return cc.max_pan_speed;
    case TILT:
        return cc.max_tilt_speed;
    default:
        return cc.max_zoom_speed;
    }
}

Limits limits_of(const ChannelConfig &cc, int axis)
{
    switch (axis) {
    case PAN:
        return pan_limits(cc);
    case TILT:
        return tilt_limits(cc);
    default:
        return zoom_limits(cc);
    }
}

Axis &axis_of(ChannelState &cs, int axis)
{
    switch (axis) {
    case PAN:
        return cs.pan;
    case TILT:
        return cs.tilt;
    default:
        return cs.zoom;
    }
}

// A kind must be known, and a channel moves only in the ways its capability
// mask allows; a continuous move at speed 0 (a stop) is always allowed.
gboolean check_motion(const ChannelConfig &cc, gint channel, int axis, gint32 kind,
                      ZelmarFixed value, GError **error)
{
    if (kind < 0 || kind > 3) {
        fail(error, ERROR_INVALID, "move kind %d of %s is not 0 to 3", kind, AXIS_NAMES[axis]);
        return FALSE;
    }
    if (kind == 0 || (kind == 3 && value == 0))
        return TRUE;
    // Three bits per axis, in the order of the kinds, as the ZELMAR_CAP_ values lay them out:
    // relative tilt is 1 * 3 + 2 - 1 = 4, so 0x010, and continuous zoom is bit 8, so 0x100.
    const guint32 bit = 1u << (axis * 3 + kind - 1);
    if ((cc.capabilities & bit) == 0) {
        fail(error, ERROR_UNSUPPORTED,
             "video channel %d cannot move %s %s (capability 0x%03X is not set)", channel,
             AXIS_NAMES[axis], KIND_NAMES[kind], bit);
        return FALSE;
    }
    return TRUE;
}

// Expects a kind that check_motion has passed. Kind 0 falls to the default branch and leaves the
// axis alone, so a motion already under way there goes on.
void apply_motion(const ChannelConfig &cc, ChannelState &cs, int axis, gint32 kind,
                  ZelmarFixed value, double share, gint64 now, double ts, const Process &owner)
{
    Axis &a = axis_of(cs, axis);
    const Limits l = limits_of(cc, axis);
    const double rate = max_rate(cc, axis);
    switch (kind) {
    case 1:
        axis_move_to(a, l, now, ts, to_double(value), rate * share);
        break;
    case 2:
        // The offset counts from where the axis stands at `now`, even in mid-motion, and not from
        // the target of an earlier move.
        axis_move_to(a, l, now, ts, axis_position(a, l, now, ts) + to_double(value), rate * share);
        break;
    case 3:
        // Here the value is itself a signed speed, so `share` plays no part: -50.0 runs at half
        // the maximum rate in the negative direction.
        axis_run(a, l, now, ts, CLAMP(to_double(value), -100.0, 100.0) / 100.0 * rate);
        if (a.mode == Mode::continuous)
            a.owner = owner;
        break;
    default:
        break;
    }
}

guint32 motion_code(const Axis &a, Limits l, gint64 now, double ts)
{
    // Asked first because the mode alone does not tell whether the axis still moves at `now`.
    if (!axis_moving(a, l, now, ts))
        return 0;
    return a.mode == Mode::continuous ? 2 : 1;
}

// The fields of view narrow with zoom as a lens's do: the tangent of the half
// angle shrinks geometrically from the widest to the narrowest setting.
void field_of_view(const ChannelConfig &cc, double zoom, double &h, double &v)
{
    const double span = static_cast<double>(cc.zoom.max - cc.zoom.min);
    // A channel with a single zoom position has no span to divide by and keeps the widest view.
    const double share = span > 0 ? CLAMP((zoom - cc.zoom.min) / span, 0.0, 1.0) : 0.0;
    const double rad = G_PI / 180.0;
    const double wide = std::tan(cc.h_fov_wide * rad / 2);
    const double tele = std::tan(cc.h_fov_tele * rad / 2);
    // With 60 degrees wide and 5 tele, the middle of the zoom range gives about 18 degrees, not
    // the 32.5 of a linear scale.
    const double half = wide * std::pow(tele / wide, share);
    h = 2 * std::atan(half) / rad;
    // The aspect ratio divides the tangent, not the angle: 60 degrees across at 16:9 gives about
    // 36 degrees down.
    v = 2 * std::atan(half / cc.aspect_ratio) / rad;
}

} // namespace

gboolean check_move(const ChannelConfig &cc, gint channel, const MoveRequest &move, GError **error)
{
    for (int axis = PAN; axis <= ZOOM; axis++) {
        if (!check_motion(cc, channel, axis, move.kinds[axis], move.values[axis], error))
            return FALSE;
    }
    return TRUE;
}

void apply_move(const ChannelConfig &cc, ChannelState &cs, const MoveRequest &move, gint64 now,
                double time_scale, const Process &owner)
{
    const double share = speed_share(cc, move.speed);
    // All axes start from the same `now`, so one call's motions begin together.
    for (int axis = PAN; axis <= ZOOM; axis++)
        apply_motion(cc, cs, axis, move.kinds[axis], move.values[axis], share, now, time_scale,
                     owner);
}

void move_to_position(const ChannelConfig &cc, ChannelState &cs, Position to, ZelmarFixed speed,
                      gint64 now, double time_scale)
{
    const double share = speed_share(cc, speed);
    const double targets[] = {to.pan, to.tilt, to.zoom};
    for (int axis = PAN; axis <= ZOOM; axis++) {
        // Each axis travels at its own rate, so the three may arrive at different times.
        axis_move_to(axis_of(cs, axis), limits_of(cc, axis), now, time_scale, targets[axis],
                     max_rate(cc, axis) * share);
    }
}

Position position_of(const ChannelConfig &cc, const ChannelState &cs, gint64 now, double time_scale)
{
    return Position{axis_position(cs.pan, pan_limits(cc), now, time_scale),
                    axis_position(cs.tilt, tilt_limits(cc), now, time_scale),
                    axis_position(cs.zoom, zoom_limits(cc), now, time_scale)};
}

bool channel_moving(const ChannelConfig &cc, const ChannelState &cs, gint64 now, double time_scale)
{
    return axis_moving(cs.pan, pan_limits(cc), now, time_scale) ||
           axis_moving(cs.tilt, tilt_limits(cc), now, time_scale) ||
           axis_moving(cs.zoom, zoom_limits(cc), now, time_scale);
}

ZelmarPtzStatus status_of(const ChannelConfig &cc, const ChannelState &cs, gint64 now,
                          double time_scale)
{
    const Position at = position_of(cc, cs, now, time_scale);
    double h = 0, v = 0;
    field_of_view(cc, at.zoom, h, v);
    // Value-initialised, so the reserved words and `aux` go out as zero.
    ZelmarPtzStatus record{};
    record.pan = static_cast<gfloat>(at.pan);
    record.pan_aux = motion_code(cs.pan, pan_limits(cc), now, time_scale);
    record.tilt = static_cast<gfloat>(at.tilt);
    record.tilt_aux = motion_code(cs.tilt, tilt_limits(cc), now, time_scale);
    // The step is rounded while native_zoom keeps the fraction: a position of 1234.6 is reported
    // as 1235 and 1234.6.
    record.zoom = static_cast<gint32>(std::lround(at.zoom));
    record.zoom_aux = motion_code(cs.zoom, zoom_limits(cc), now, time_scale);
    record.native_zoom = static_cast<gfloat>(at.zoom);
    record.h_fov = static_cast<gfloat>(h);
    record.v_fov = static_cast<gfloat>(v);
    return record;
}

} // namespace zelmar_sim
