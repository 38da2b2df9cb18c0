// The twenty operations of the service contract, on the virtual camera.
//
// Each call takes the process-wide lock, makes sure the camera's settings are
// loaded (on zelmar_init, or on first use), applies ZELMAR_SIM_FAIL, does its
// work on the state file under the file lock, and writes one trace line.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common.h"
#include "mutex_lock.h"
#include "config.h"
#include "queue.h"
#include "state.h"
#include "store.h"
#include "trace.h"
#include "zelmar.h"

namespace zelmar_sim
{
namespace
{

// Everything read from the environment and the configuration file.
struct Context {
    Config config;
    std::string state_path;
    Trace trace;
    std::vector<FailRule> fail_rules;
    bool ready = false; // false: every call fails with setup_error
    std::string setup_error;
};

GMutex context_lock;
Context *context = nullptr;

// Holds the context lock for a scope.
struct Locked : yxptz::MutexLock {
    Locked() noexcept : MutexLock(&context_lock) {}
};

gboolean setup(Context &c, GError **error)
{
    if (!c.trace.open(g_getenv("ZELMAR_SIM_TRACE"), error) ||
        !parse_fail_rules(g_getenv("ZELMAR_SIM_FAIL"), c.fail_rules, error))
        return FALSE;
    const char *config_path = g_getenv("ZELMAR_SIM_CONFIG");
    if (config_path != nullptr && config_path[0] == '\0')
        config_path = nullptr;
    if (config_path != nullptr && !load_config(config_path, c.config, error))
        return FALSE;
    const char *scale = g_getenv("ZELMAR_SIM_TIME_SCALE");
    if (scale != nullptr && scale[0] != '\0' && !parse_time_scale(scale, c.config.time_scale)) {
        fail(error, ERROR_CONFIG,
             "ZELMAR_SIM_TIME_SCALE: “%s” is not a number above 0 and at most %g", scale,
             MAX_TIME_SCALE);
        return FALSE;
    }
    const char *state = g_getenv("ZELMAR_SIM_STATE");
    if (state != nullptr && state[0] != '\0') {
        GCharPtr absolute(g_canonicalize_filename(state, nullptr));
        c.state_path = absolute.p;
    } else {
        c.state_path = default_state_path(config_path);
    }
    return TRUE;
}

// Settings problems are reported by the failing call and, since the library
// cannot always pass them on, on stderr.
void complain(const Context &c, const char *message)
{
    if (!c.trace.to_stderr())
        std::fprintf(stderr, "zelmar (virtual camera): %s\n", message);
}

Context &get_context()
{
    if (context != nullptr)
        return *context;
    context = new Context;
    OwnedError error;
    context->ready = setup(*context, error.out());
    if (!context->ready) {
        context->setup_error = error.message();
        complain(*context, error.message());
    }
    return *context;
}

// --- trace formatting -------------------------------------------------------

std::string fx(ZelmarFixed v)
{
    return format("%g", v / 65536.0);
}

std::string quoted(const char *s)
{
    if (s == nullptr)
        return "NULL";
    std::string out = "\"";
    for (const char *p = s; *p != '\0'; p++) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        if (static_cast<unsigned char>(*p) < 0x20)
            out += format("\\x%02x", static_cast<unsigned char>(*p));
        else
            out += *p;
    }
    return out + "\"";
}

std::string motion(gint32 kind, ZelmarFixed value)
{
    switch (kind) {
    case 0:
        return "-";
    case 1:
        return "abs " + fx(value);
    case 2:
        return "rel " + fx(value);
    case 3:
        return "cont " + fx(value);
    default:
        return format("kind %d %s", kind, fx(value).c_str());
    }
}

// --- running one call -------------------------------------------------------

// The work of one call: fills `detail` for the trace line on success.
using Body = std::function<gboolean(Context &c, std::string &detail, GError **error)>;

gboolean run(const char *op, const std::string &args, GError **error, const Body &body)
{
    Locked locked;
    Context &c = get_context();
    OwnedError local;
    std::string detail;
    gboolean ok = FALSE;
    const FailRule *rule = c.ready ? find_fail_rule(c.fail_rules, op) : nullptr;
    if (!c.ready) {
        fail(local.out(), ERROR_CONFIG, "%s", c.setup_error.c_str());
    } else if (rule != nullptr) {
        if (rule->with_message)
            fail(local.out(), ERROR_INJECTED, "%s", rule->message.c_str());
        detail = " (ZELMAR_SIM_FAIL)";
    } else {
        ok = body(c, detail, local.out());
    }
    if (c.trace.enabled()) {
        std::string result = ok ? "TRUE" : "FALSE";
        if (!ok && local.get() != nullptr)
            result += format(": %s", local.message());
        else if (!ok && rule == nullptr)
            result += " without an error";
        c.trace.line(format("%s(%s) -> %s%s", op, args.c_str(), result.c_str(), detail.c_str()));
    }
    local.propagate(error);
    return ok;
}

const ChannelConfig *channel_config(const Context &c, gint channel, GError **error)
{
    if (channel < 1 || channel > static_cast<gint>(c.config.channels.size())) {
        fail(error, ERROR_NO_CHANNEL, "there is no video channel %d (the camera has %zu)", channel,
             c.config.channels.size());
        return nullptr;
    }
    const ChannelConfig &cc = c.config.channels[static_cast<size_t>(channel - 1)];
    if (!cc.ptz) {
        fail(error, ERROR_NO_PTZ, "video channel %d has no PTZ", channel);
        return nullptr;
    }
    return &cc;
}

gboolean check_invocation(gint32 invoke_type, ZelmarCallback callback, GError **error)
{
    if (invoke_type != 0) {
        fail(error, ERROR_INVALID,
             "invoke type %d is not supported (only 0: the call returns "
             "when the move has begun)",
             invoke_type);
        return FALSE;
    }
    if (callback != nullptr) {
        fail(error, ERROR_INVALID, "completion callbacks are not supported");
        return FALSE;
    }
    return TRUE;
}

void settle(Axis &a, Limits l, gint64 now, double ts)
{
    if (a.mode != Mode::idle && !axis_moving(a, l, now, ts))
        axis_stop(a, l, now, ts);
}

// The state work of a call on one channel on behalf of a group: the group
// must exist and, for `controlled` work, no other group may hold control.
using ChannelFn = std::function<gboolean(State &s, ChannelState &cs, const Group &group, gint64 now,
                                         GError **error)>;

gboolean on_channel(Context &c, gint channel, const char *group_name, Access access,
                    bool controlled, const ChannelFn &fn, GError **error)
{
    const double ts = c.config.time_scale;
    return with_state(
        c.config, c.state_path, access,
        [&](State &s, gint64 now, GError **e) -> gboolean {
            const Group *found = find_group(s, group_name, e);
            if (found == nullptr)
                return FALSE;
            const Group group = *found;
            ChannelState &cs = s.channels[static_cast<size_t>(channel - 1)];
            expire_queue(s, cs, now, ts);
            if (controlled && !check_control(s, cs, channel, group, e))
                return FALSE;
            if (!fn(s, cs, group, now, e))
                return FALSE;
            // Motions that have ended are written as rest, for a readable file.
            const ChannelConfig &cc = c.config.channels[static_cast<size_t>(channel - 1)];
            settle(cs.pan, pan_limits(cc), now, ts);
            settle(cs.tilt, tilt_limits(cc), now, ts);
            settle(cs.zoom, zoom_limits(cc), now, ts);
            return TRUE;
        },
        error);
}

// --- motion -----------------------------------------------------------------

enum AxisIndex { PAN = 0, TILT = 1, ZOOM = 2 };
const char *const AXIS_NAMES[] = {"pan", "tilt", "zoom"};
const char *const KIND_NAMES[] = {"", "absolutely", "relatively", "continuously"};

double to_double(ZelmarFixed v)
{
    return v / 65536.0;
}

// The share of the channel's maximum speed for a move at service speed
// `speed`: 0 (and anything below) means the channel's default speed, and
// anything above 100.0 is 100.0.
double speed_share(const ChannelConfig &cc, ZelmarFixed speed)
{
    double s = to_double(speed);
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
    const guint32 bit = 1u << (axis * 3 + kind - 1);
    if ((cc.capabilities & bit) == 0) {
        fail(error, ERROR_UNSUPPORTED,
             "video channel %d cannot move %s %s (capability 0x%03X is not set)", channel,
             AXIS_NAMES[axis], KIND_NAMES[kind], bit);
        return FALSE;
    }
    return TRUE;
}

void apply_motion(const ChannelConfig &cc, ChannelState &cs, int axis, gint32 kind,
                  ZelmarFixed value, double share, gint64 now, double ts)
{
    Axis &a = axis_of(cs, axis);
    const Limits l = limits_of(cc, axis);
    const double rate = max_rate(cc, axis);
    switch (kind) {
    case 1:
        axis_move_to(a, l, now, ts, to_double(value), rate * share);
        break;
    case 2:
        axis_move_to(a, l, now, ts, axis_position(a, l, now, ts) + to_double(value), rate * share);
        break;
    case 3:
        axis_run(a, l, now, ts, CLAMP(to_double(value), -100.0, 100.0) / 100.0 * rate);
        break;
    default:
        break;
    }
}

// Sends all three axes to a stored position.
void move_to_position(const ChannelConfig &cc, ChannelState &cs, double pan, double tilt,
                      double zoom, ZelmarFixed speed, gint64 now, double ts)
{
    const double share = speed_share(cc, speed);
    const double targets[] = {pan, tilt, zoom};
    for (int axis = PAN; axis <= ZOOM; axis++) {
        axis_move_to(axis_of(cs, axis), limits_of(cc, axis), now, ts, targets[axis],
                     max_rate(cc, axis) * share);
    }
}

struct Position {
    double pan, tilt, zoom;
};

Position position_of(const ChannelConfig &cc, const ChannelState &cs, gint64 now, double ts)
{
    return Position{axis_position(cs.pan, pan_limits(cc), now, ts),
                    axis_position(cs.tilt, tilt_limits(cc), now, ts),
                    axis_position(cs.zoom, zoom_limits(cc), now, ts)};
}

guint32 motion_code(const Axis &a, Limits l, gint64 now, double ts)
{
    if (!axis_moving(a, l, now, ts))
        return 0;
    return a.mode == Mode::continuous ? 2 : 1;
}

// The fields of view narrow with zoom as a lens's do: the tangent of the half
// angle shrinks geometrically from the widest to the narrowest setting.
void field_of_view(const ChannelConfig &cc, double zoom, double &h, double &v)
{
    const double span = static_cast<double>(cc.zoom.max - cc.zoom.min);
    const double share = span > 0 ? CLAMP((zoom - cc.zoom.min) / span, 0.0, 1.0) : 0.0;
    const double rad = G_PI / 180.0;
    const double wide = std::tan(cc.h_fov_wide * rad / 2);
    const double tele = std::tan(cc.h_fov_tele * rad / 2);
    const double half = wide * std::pow(tele / wide, share);
    h = 2 * std::atan(half) / rad;
    v = 2 * std::atan(half / cc.aspect_ratio) / rad;
}

// --- presets ----------------------------------------------------------------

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

Preset *find_preset(ChannelState &cs, gint channel, gint32 number, const char *name, GError **error)
{
    Preset *p = name != nullptr ? preset_by_name(cs, name) : preset_by_number(cs, number);
    if (p != nullptr)
        return p;
    if (name != nullptr)
        fail(error, ERROR_NOT_FOUND, "video channel %d has no preset named “%s”", channel, name);
    else
        fail(error, ERROR_NOT_FOUND, "video channel %d has no preset number %d", channel, number);
    return nullptr;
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

void store_position(const ChannelConfig &cc, const ChannelState &cs, Preset &p, gint64 now,
                    double ts)
{
    const Position at = position_of(cc, cs, now, ts);
    p.pan = at.pan;
    p.tilt = at.tilt;
    p.zoom = at.zoom;
}

gboolean remove_preset(gint channel, const char *group, gint32 number, const char *name,
                       bool by_name, const char *op, const std::string &args, GError **error)
{
    return run(op, args, error, [&](Context &c, std::string &, GError **e) -> gboolean {
        if (channel_config(c, channel, e) == nullptr)
            return FALSE;
        if (by_name && name == nullptr) {
            fail(e, ERROR_INVALID, "the preset name is missing");
            return FALSE;
        }
        return on_channel(
            c, channel, group, Access::write, true,
            [&](State &, ChannelState &cs, const Group &, gint64, GError **err) -> gboolean {
                Preset *p = find_preset(cs, channel, number, name, err);
                if (p == nullptr)
                    return FALSE;
                cs.presets.erase(cs.presets.begin() + (p - cs.presets.data()));
                return TRUE;
            },
            e);
    });
}

gboolean set_preset(gint channel, const char *group, gint32 number, const char *name,
                    gint32 preset_arg, bool by_name, const char *op, const std::string &args,
                    GError **error)
{
    return run(op, args, error, [&](Context &c, std::string &, GError **e) -> gboolean {
        const ChannelConfig *cc = channel_config(c, channel, e);
        if (cc == nullptr)
            return FALSE;
        if (by_name && name == nullptr) {
            fail(e, ERROR_INVALID, "the preset name is missing");
            return FALSE;
        }
        if (preset_arg != 0) {
            fail(e, ERROR_INVALID, "preset_arg %d is not supported (0 stores the current position)",
                 preset_arg);
            return FALSE;
        }
        const double ts = c.config.time_scale;
        return on_channel(
            c, channel, group, Access::write, true,
            [&](State &, ChannelState &cs, const Group &, gint64 now, GError **err) -> gboolean {
                Preset *p = find_preset(cs, channel, number, name, err);
                if (p == nullptr)
                    return FALSE;
                store_position(*cc, cs, *p, now, ts);
                return TRUE;
            },
            e);
    });
}

gboolean goto_preset(gint32 invoke_type, gint channel, const char *group, gint32 number,
                     const char *name, bool by_name, ZelmarFixed speed, ZelmarCallback callback,
                     const char *op, const std::string &args, GError **error)
{
    return run(op, args, error, [&](Context &c, std::string &detail, GError **e) -> gboolean {
        const ChannelConfig *cc = channel_config(c, channel, e);
        if (cc == nullptr || !check_invocation(invoke_type, callback, e))
            return FALSE;
        if (by_name && name == nullptr) {
            fail(e, ERROR_INVALID, "the preset name is missing");
            return FALSE;
        }
        const double ts = c.config.time_scale;
        return on_channel(
            c, channel, group, Access::write, true,
            [&](State &, ChannelState &cs, const Group &, gint64 now, GError **err) -> gboolean {
                const Preset *p = find_preset(cs, channel, number, name, err);
                if (p == nullptr)
                    return FALSE;
                detail = format(" to preset %d “%s” (pan %g, tilt %g, zoom %g)", p->number,
                                p->name.c_str(), p->pan, p->tilt, p->zoom);
                move_to_position(*cc, cs, p->pan, p->tilt, p->zoom, speed, now, ts);
                return TRUE;
            },
            e);
    });
}

} // namespace
} // namespace zelmar_sim

using namespace zelmar_sim;

// --- the contract -----------------------------------------------------------

gboolean zelmar_init(void)
{
    Locked locked;
    Context &c = get_context();
    gboolean ok = c.ready;
    OwnedError error;
    const FailRule *rule = ok ? find_fail_rule(c.fail_rules, "zelmar_init") : nullptr;
    if (rule != nullptr) {
        ok = FALSE;
    } else if (ok) {
        // A corrupt state file is reported now, where it can be seen.
        ok = with_state(
            c.config, c.state_path, Access::read, [](State &, gint64, GError **) { return TRUE; },
            error.out());
        if (!ok)
            complain(c, error.message());
    }
    if (c.trace.enabled()) {
        std::string result = ok ? "TRUE" : "FALSE";
        if (!c.ready)
            result += ": " + c.setup_error;
        else if (rule != nullptr)
            result += " (ZELMAR_SIM_FAIL)";
        else if (!ok)
            result += format(": %s", error.message());
        c.trace.line(format("zelmar_init() -> %s; %zu channel(s) from %s, state %s, time_scale %g",
                            result.c_str(), c.config.channels.size(), c.config.source.c_str(),
                            c.state_path.c_str(), c.config.time_scale));
    }
    return ok;
}

gboolean zelmar_cleanup(void)
{
    Locked locked;
    if (context == nullptr)
        return TRUE; // nothing loaded, nothing to release
    Context &c = *context;
    const bool injected = c.ready && find_fail_rule(c.fail_rules, "zelmar_cleanup") != nullptr;
    if (c.trace.enabled())
        c.trace.line(injected ? "zelmar_cleanup() -> FALSE (ZELMAR_SIM_FAIL)"
                              : "zelmar_cleanup() -> TRUE");
    if (injected)
        return FALSE;
    // The next call reads the environment and the configuration afresh.
    delete context;
    context = nullptr;
    return TRUE;
}

gint zelmar_get_num_video_channels(void)
{
    Locked locked;
    Context &c = get_context();
    const bool injected =
        c.ready && find_fail_rule(c.fail_rules, "zelmar_get_num_video_channels") != nullptr;
    const gint count = c.ready && !injected ? static_cast<gint>(c.config.channels.size()) : 0;
    if (c.trace.enabled()) {
        std::string why = injected ? " (ZELMAR_SIM_FAIL)" : "";
        if (!c.ready)
            why = ": " + c.setup_error;
        c.trace.line(format("zelmar_get_num_video_channels() -> %d%s", count, why.c_str()));
    }
    return count;
}

gboolean zelmar_add_user_group(const gchar *name, gint32 priority, gint32 poll_timeout,
                               gint32 flags, gint32 control_timeout, gint32 *group_id,
                               GError **error)
{
    const std::string args =
        format("name=%s, priority=%d, poll_timeout=%d, flags=%d, control_timeout=%d",
               quoted(name).c_str(), priority, poll_timeout, flags, control_timeout);
    if (group_id != nullptr)
        *group_id = -1;
    return run("zelmar_add_user_group", args, error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   if (group_id == nullptr) {
                       fail(e, ERROR_INVALID, "the group_id pointer is missing");
                       return FALSE;
                   }
                   gint32 id = -1;
                   const gboolean ok = with_state(
                       c.config, c.state_path, Access::write,
                       [&](State &s, gint64, GError **err) -> gboolean {
                           return add_group(s, name, priority, poll_timeout, flags, control_timeout,
                                            id, err);
                       },
                       e);
                   if (ok) {
                       *group_id = id;
                       detail = format(" group_id=%d", id);
                   }
                   return ok;
               });
}

gboolean zelmar_remove_user_group(gint32 group_id, GError **error)
{
    return run("zelmar_remove_user_group", format("group_id=%d", group_id), error,
               [&](Context &c, std::string &, GError **e) -> gboolean {
                   return with_state(
                       c.config, c.state_path, Access::write,
                       [&](State &s, gint64 now, GError **err) -> gboolean {
                           return remove_group(s, group_id, now, err);
                       },
                       e);
               });
}

gboolean zelmar_queue(gint channel, const gchar *group, gint32 reserved, gint32 request,
                      gint32 *queue_pos, gint32 *time_to_pos_one, gint32 *poll_time, GError **error)
{
    static const char *const names[] = {"ask", "drop", "query", "poll"};
    const std::string args =
        format("channel=%d, group=%s, reserved=%d, request=%d%s%s", channel, quoted(group).c_str(),
               reserved, request, request >= 0 && request <= 3 ? " " : "",
               request >= 0 && request <= 3 ? names[request] : "");
    return run("zelmar_queue", args, error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   if (channel_config(c, channel, e) == nullptr)
                       return FALSE;
                   if (request < QUEUE_ASK || request > QUEUE_POLL) {
                       fail(e, ERROR_INVALID, "unknown control queue request %d (0 to 3)", request);
                       return FALSE;
                   }
                   QueueAnswer answer;
                   const double ts = c.config.time_scale;
                   const Access access = request == QUEUE_QUERY ? Access::read : Access::write;
                   const gboolean ok = on_channel(
                       c, channel, group, access, false,
                       [&](State &s, ChannelState &cs, const Group &g, gint64 now,
                           GError **err) -> gboolean {
                           return queue_request(s, cs, channel, g, request, now, ts, answer, err);
                       },
                       e);
                   if (!ok)
                       return FALSE;
                   if (queue_pos != nullptr)
                       *queue_pos = answer.queue_pos;
                   if (time_to_pos_one != nullptr)
                       *time_to_pos_one = answer.time_to_pos_one;
                   if (poll_time != nullptr)
                       *poll_time = answer.poll_time;
                   detail = format(" queue_pos=%d time_to_pos_one=%d poll_time=%d",
                                   answer.queue_pos, answer.time_to_pos_one, answer.poll_time);
                   return TRUE;
               });
}

gboolean zelmar_move_ptz_ext(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                             ZelmarFixed pan, ZelmarFixed pan2, gint32 pan3, gint32 pan_kind,
                             ZelmarFixed tilt, ZelmarFixed tilt2, gint32 tilt3, gint32 tilt_kind,
                             ZelmarFixed zoom, ZelmarFixed zoom2, gint32 zoom3, gint32 zoom_kind,
                             ZelmarFixed w17, ZelmarFixed w18, gint32 w19, gint32 w20,
                             ZelmarFixed w21, ZelmarFixed w22, gint32 w23, gint32 w24,
                             ZelmarFixed w25, ZelmarFixed w26, gint32 w27, gint32 w28,
                             ZelmarFixed speed, ZelmarFixed w30, gint32 w31, gint32 cont_arg,
                             gint32 w33, gint32 w34, GError **error)
{
    std::string args = format("invoke=%d, channel=%d, group=%s, pan=%s, tilt=%s, zoom=%s, "
                              "speed=%s, cont_arg=%d",
                              invoke_type, channel, quoted(group).c_str(),
                              motion(pan_kind, pan).c_str(), motion(tilt_kind, tilt).c_str(),
                              motion(zoom_kind, zoom).c_str(), fx(speed).c_str(), cont_arg);
    // The words the library always sends as 0 appear only when they are not.
    const gint32 spare[] = {reserved, pan2, pan3, tilt2, tilt3, zoom2, zoom3, w17,
                            w18,      w19,  w20,  w21,   w22,   w23,   w24,   w25,
                            w26,      w27,  w28,  w30,   w31,   w33,   w34};
    const int spare_word[] = {4,  6,  7,  10, 11, 14, 15, 17, 18, 19, 20, 21,
                              22, 23, 24, 25, 26, 27, 28, 30, 31, 33, 34};
    for (size_t i = 0; i < G_N_ELEMENTS(spare); i++) {
        if (spare[i] != 0)
            args += format(", w%d=%d", spare_word[i], spare[i]);
    }
    return run(
        "zelmar_move_ptz_ext", args, error, [&](Context &c, std::string &, GError **e) -> gboolean {
            const ChannelConfig *cc = channel_config(c, channel, e);
            if (cc == nullptr || !check_invocation(invoke_type, nullptr, e))
                return FALSE;
            const gint32 kinds[] = {pan_kind, tilt_kind, zoom_kind};
            const ZelmarFixed values[] = {pan, tilt, zoom};
            for (int axis = PAN; axis <= ZOOM; axis++) {
                if (!check_motion(*cc, channel, axis, kinds[axis], values[axis], e))
                    return FALSE;
            }
            const double share = speed_share(*cc, speed);
            const double ts = c.config.time_scale;
            return on_channel(
                c, channel, group, Access::write, true,
                [&](State &, ChannelState &cs, const Group &, gint64 now, GError **) -> gboolean {
                    for (int axis = PAN; axis <= ZOOM; axis++)
                        apply_motion(*cc, cs, axis, kinds[axis], values[axis], share, now, ts);
                    return TRUE;
                },
                e);
        });
}

gboolean zelmar_get_ptz_status(gint channel, ZelmarPtzStatus **status, GError **error)
{
    return run("zelmar_get_ptz_status", format("channel=%d", channel), error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   const ChannelConfig *cc = channel_config(c, channel, e);
                   if (cc == nullptr)
                       return FALSE;
                   if (status == nullptr) {
                       fail(e, ERROR_INVALID, "the status pointer is missing");
                       return FALSE;
                   }
                   const double ts = c.config.time_scale;
                   ZelmarPtzStatus record{};
                   const gboolean ok = with_state(
                       c.config, c.state_path, Access::read,
                       [&](State &s, gint64 now, GError **) -> gboolean {
                           const ChannelState &cs = s.channels[static_cast<size_t>(channel - 1)];
                           const Position at = position_of(*cc, cs, now, ts);
                           double h = 0, v = 0;
                           field_of_view(*cc, at.zoom, h, v);
                           record.pan = static_cast<gfloat>(at.pan);
                           record.pan_aux = motion_code(cs.pan, pan_limits(*cc), now, ts);
                           record.tilt = static_cast<gfloat>(at.tilt);
                           record.tilt_aux = motion_code(cs.tilt, tilt_limits(*cc), now, ts);
                           record.zoom = static_cast<gint32>(std::lround(at.zoom));
                           record.zoom_aux = motion_code(cs.zoom, zoom_limits(*cc), now, ts);
                           record.native_zoom = static_cast<gfloat>(at.zoom);
                           record.h_fov = static_cast<gfloat>(h);
                           record.v_fov = static_cast<gfloat>(v);
                           return TRUE;
                       },
                       e);
                   if (!ok)
                       return FALSE;
                   *status = static_cast<ZelmarPtzStatus *>(g_memdup2(&record, sizeof record));
                   detail = format(" pan=%g tilt=%g zoom=%d native_zoom=%g h_fov=%g v_fov=%g "
                                   "moving=%u/%u/%u",
                                   record.pan, record.tilt, record.zoom, record.native_zoom,
                                   record.h_fov, record.v_fov, record.pan_aux, record.tilt_aux,
                                   record.zoom_aux);
                   return TRUE;
               });
}

gboolean zelmar_get_ptz_limits(gint channel, ZelmarPtzLimits **limits, GError **error)
{
    return run("zelmar_get_ptz_limits", format("channel=%d", channel), error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   const ChannelConfig *cc = channel_config(c, channel, e);
                   if (cc == nullptr)
                       return FALSE;
                   if (limits == nullptr) {
                       fail(e, ERROR_INVALID, "the limits pointer is missing");
                       return FALSE;
                   }
                   const ZelmarPtzLimits record{cc->pan.min,  cc->pan.max,  cc->tilt.min,
                                                cc->tilt.max, cc->zoom.min, cc->zoom.max};
                   *limits = static_cast<ZelmarPtzLimits *>(g_memdup2(&record, sizeof record));
                   detail =
                       format(" pan=%d..%d tilt=%d..%d zoom=%d..%d", record.min_pan, record.max_pan,
                              record.min_tilt, record.max_tilt, record.min_zoom, record.max_zoom);
                   return TRUE;
               });
}

gboolean zelmar_get_ptz_driver_capabilities(gint channel, ZelmarPtzCapabilities **caps,
                                            GError **error)
{
    return run("zelmar_get_ptz_driver_capabilities", format("channel=%d", channel), error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   const ChannelConfig *cc = channel_config(c, channel, e);
                   if (cc == nullptr)
                       return FALSE;
                   if (caps == nullptr) {
                       fail(e, ERROR_INVALID, "the capabilities pointer is missing");
                       return FALSE;
                   }
                   const ZelmarPtzCapabilities record{
                       cc->capabilities, static_cast<gint32>(std::lround(cc->max_pan_speed)),
                       static_cast<gint32>(std::lround(cc->max_tilt_speed)),
                       static_cast<gint32>(std::lround(cc->max_zoom_speed))};
                   *caps = static_cast<ZelmarPtzCapabilities *>(g_memdup2(&record, sizeof record));
                   detail = format(" mask=0x%03X", record.mask);
                   return TRUE;
               });
}

gboolean zelmar_is_ptz_moving(gint channel, gboolean *is_moving, GError **error)
{
    return run("zelmar_is_ptz_moving", format("channel=%d", channel), error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   const ChannelConfig *cc = channel_config(c, channel, e);
                   if (cc == nullptr)
                       return FALSE;
                   if (is_moving == nullptr) {
                       fail(e, ERROR_INVALID, "the is_moving pointer is missing");
                       return FALSE;
                   }
                   const double ts = c.config.time_scale;
                   bool moving = false;
                   const gboolean ok = with_state(
                       c.config, c.state_path, Access::read,
                       [&](State &s, gint64 now, GError **) -> gboolean {
                           const ChannelState &cs = s.channels[static_cast<size_t>(channel - 1)];
                           moving = axis_moving(cs.pan, pan_limits(*cc), now, ts) ||
                                    axis_moving(cs.tilt, tilt_limits(*cc), now, ts) ||
                                    axis_moving(cs.zoom, zoom_limits(*cc), now, ts);
                           return TRUE;
                       },
                       e);
                   if (!ok)
                       return FALSE;
                   *is_moving = moving ? TRUE : FALSE;
                   detail = moving ? " moving" : " still";
                   return TRUE;
               });
}

gboolean zelmar_create_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, gint32 *number, GError **error)
{
    const std::string args = format("channel=%d, group=%s, reserved=%d, name=%s", channel,
                                    quoted(group).c_str(), reserved, quoted(name).c_str());
    return run("zelmar_create_preset_name", args, error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   const ChannelConfig *cc = channel_config(c, channel, e);
                   if (cc == nullptr || !check_preset_name(name, e))
                       return FALSE;
                   if (number == nullptr) {
                       fail(e, ERROR_INVALID, "the preset number pointer is missing");
                       return FALSE;
                   }
                   const double ts = c.config.time_scale;
                   gint32 created = 0;
                   const gboolean ok = on_channel(
                       c, channel, group, Access::write, true,
                       [&](State &, ChannelState &cs, const Group &, gint64 now,
                           GError **err) -> gboolean {
                           if (const Preset *same = preset_by_name(cs, name)) {
                               fail(err, ERROR_EXISTS,
                                    "video channel %d already has a preset named “%s” (number %d)",
                                    channel, name, same->number);
                               return FALSE;
                           }
                           if (cs.presets.size() >= static_cast<size_t>(cc->max_presets)) {
                               fail(err, ERROR_FULL,
                                    "video channel %d has no room for another preset "
                                    "(max_presets is %d)",
                                    channel, cc->max_presets);
                               return FALSE;
                           }
                           // The lowest free number; the list is kept in number order.
                           Preset p;
                           p.number = 1;
                           auto at = cs.presets.begin();
                           while (at != cs.presets.end() && at->number == p.number) {
                               ++at;
                               p.number++;
                           }
                           p.name = name;
                           store_position(*cc, cs, p, now, ts);
                           created = p.number;
                           cs.presets.insert(at, std::move(p));
                           return TRUE;
                       },
                       e);
                   if (!ok)
                       return FALSE;
                   *number = created;
                   detail = format(" number=%d", created);
                   return TRUE;
               });
}

gboolean zelmar_remove_preset_number(gint channel, const gchar *group, gint32 reserved,
                                     gint32 number, GError **error)
{
    return remove_preset(channel, group, number, nullptr, false, "zelmar_remove_preset_number",
                         format("channel=%d, group=%s, reserved=%d, number=%d", channel,
                                quoted(group).c_str(), reserved, number),
                         error);
}

gboolean zelmar_remove_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, GError **error)
{
    return remove_preset(channel, group, 0, name, true, "zelmar_remove_preset_name",
                         format("channel=%d, group=%s, reserved=%d, name=%s", channel,
                                quoted(group).c_str(), reserved, quoted(name).c_str()),
                         error);
}

gboolean zelmar_set_preset_number(gint channel, const gchar *group, gint32 reserved, gint32 number,
                                  gint32 preset_arg, GError **error)
{
    return set_preset(channel, group, number, nullptr, preset_arg, false,
                      "zelmar_set_preset_number",
                      format("channel=%d, group=%s, reserved=%d, number=%d, preset_arg=%d", channel,
                             quoted(group).c_str(), reserved, number, preset_arg),
                      error);
}

gboolean zelmar_set_preset_name(gint channel, const gchar *group, gint32 reserved,
                                const gchar *name, gint32 preset_arg, GError **error)
{
    return set_preset(channel, group, 0, name, preset_arg, true, "zelmar_set_preset_name",
                      format("channel=%d, group=%s, reserved=%d, name=%s, preset_arg=%d", channel,
                             quoted(group).c_str(), reserved, quoted(name).c_str(), preset_arg),
                      error);
}

gboolean zelmar_goto_preset_number(gint32 invoke_type, gint channel, const gchar *group,
                                   gint32 reserved, gint32 number, ZelmarFixed speed,
                                   ZelmarCallback callback, gpointer user_data, GError **error)
{
    return goto_preset(invoke_type, channel, group, number, nullptr, false, speed, callback,
                       "zelmar_goto_preset_number",
                       format("invoke=%d, channel=%d, group=%s, reserved=%d, number=%d, "
                              "speed=%s, callback=%p, user_data=%p",
                              invoke_type, channel, quoted(group).c_str(), reserved, number,
                              fx(speed).c_str(), reinterpret_cast<void *>(callback), user_data),
                       error);
}

gboolean zelmar_goto_preset_name(gint32 invoke_type, gint channel, const gchar *group,
                                 gint32 reserved, const gchar *name, ZelmarFixed speed,
                                 ZelmarCallback callback, gpointer user_data, GError **error)
{
    return goto_preset(
        invoke_type, channel, group, 0, name, true, speed, callback, "zelmar_goto_preset_name",
        format("invoke=%d, channel=%d, group=%s, reserved=%d, name=%s, speed=%s, "
               "callback=%p, user_data=%p",
               invoke_type, channel, quoted(group).c_str(), reserved, quoted(name).c_str(),
               fx(speed).c_str(), reinterpret_cast<void *>(callback), user_data),
        error);
}

gboolean zelmar_goto_home(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                          ZelmarFixed speed, ZelmarCallback callback, gpointer user_data,
                          GError **error)
{
    const std::string args =
        format("invoke=%d, channel=%d, group=%s, reserved=%d, speed=%s, callback=%p, "
               "user_data=%p",
               invoke_type, channel, quoted(group).c_str(), reserved, fx(speed).c_str(),
               reinterpret_cast<void *>(callback), user_data);
    return run(
        "zelmar_goto_home", args, error, [&](Context &c, std::string &, GError **e) -> gboolean {
            const ChannelConfig *cc = channel_config(c, channel, e);
            if (cc == nullptr || !check_invocation(invoke_type, callback, e))
                return FALSE;
            const double ts = c.config.time_scale;
            return on_channel(
                c, channel, group, Access::write, true,
                [&](State &, ChannelState &cs, const Group &, gint64 now, GError **) -> gboolean {
                    move_to_position(*cc, cs, cc->home_pan, cc->home_tilt, cc->home_zoom, speed,
                                     now, ts);
                    return TRUE;
                },
                e);
        });
}

gboolean zelmar_query_presets(gint channel, const gchar *group, gint32 reserved, gint32 query_arg,
                              ZelmarPreset ***presets, guint16 *count, GError **error)
{
    const std::string args = format("channel=%d, group=%s, reserved=%d, query_arg=%d", channel,
                                    quoted(group).c_str(), reserved, query_arg);
    return run(
        "zelmar_query_presets", args, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            if (channel_config(c, channel, e) == nullptr)
                return FALSE;
            if (presets == nullptr || count == nullptr) {
                fail(e, ERROR_INVALID, "the presets or count pointer is missing");
                return FALSE;
            }
            if (query_arg != 0) {
                fail(e, ERROR_INVALID, "query_arg %d is not supported (0 lists every preset)",
                     query_arg);
                return FALSE;
            }
            std::vector<Preset> found;
            const gboolean ok = on_channel(
                c, channel, group, Access::read, false,
                [&](State &, ChannelState &cs, const Group &, gint64, GError **) -> gboolean {
                    found = cs.presets;
                    return TRUE;
                },
                e);
            if (!ok)
                return FALSE;
            ZelmarPreset **array = found.empty() ? nullptr : g_new(ZelmarPreset *, found.size());
            detail = format(" count=%zu", found.size());
            for (size_t i = 0; i < found.size(); i++) {
                ZelmarPreset *entry = g_new0(ZelmarPreset, 1);
                entry->number = found[i].number;
                g_strlcpy(entry->name, found[i].name.c_str(), sizeof entry->name);
                entry->pan = static_cast<gfloat>(found[i].pan);
                entry->tilt = static_cast<gfloat>(found[i].tilt);
                entry->zoom = static_cast<gint32>(std::lround(found[i].zoom));
                array[i] = entry;
                detail += format("%s%d %s", i == 0 ? " [" : ", ", entry->number,
                                 quoted(entry->name).c_str());
            }
            if (!found.empty())
                detail += "]";
            *presets = array;
            *count = static_cast<guint16>(found.size());
            return TRUE;
        });
}
