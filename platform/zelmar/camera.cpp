// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The twenty operations of the service contract, on the virtual camera.
//
// Each call runs through run() (context.h): the process-wide lock, the
// settings loaded on zelmar_init or on first use, ZELMAR_SIM_FAIL, the work
// on the state file under its lock, and one trace line.
#include <cmath>

#include "axes.h"
#include "error.h"
#include "format.h"
#include "context.h"
#include "holders.h"
#include "presets.h"
#include "queue.h"
#include "trace.h"
#include "zelmar.h"

using namespace zelmar_sim;

namespace
{

std::string channel_arg(gint channel)
{
    return format("channel=%d", channel);
}

std::string preset_args(gint channel, const char *group, gint32 reserved, PresetRef ref)
{
    // The strings built here are temporaries whose c_str() pointers stay valid until the whole
    // return expression is done, which covers the call of format(). Moving one of those pointers
    // into a variable first would leave it dangling.
    return format("channel=%d, group=%s, reserved=%d, %s", channel, quoted(group).c_str(), reserved,
                  ref.by_name ? ("name=" + quoted(ref.name)).c_str()
                              : format("number=%d", ref.number).c_str());
}

// `which` is placed directly before "speed=", so it must either be empty or bring its own trailing
// comma and blank, as "number=3, " does.
std::string goto_args(gint32 invoke_type, gint channel, const char *group, gint32 reserved,
                      const std::string &which, ZelmarFixed speed, ZelmarCallback callback,
                      gpointer user_data)
{
    return format("invoke=%d, channel=%d, group=%s, reserved=%d, %sspeed=%s, callback=%p, "
                  "user_data=%p",
                  invoke_type, channel, quoted(group).c_str(), reserved, which.c_str(),
                  fixed_text(speed).c_str(), reinterpret_cast<void *>(callback), user_data);
}

// The state of one channel at `now`, read under a shared lock.
gboolean
read_channel(Context &c, gint channel,
             const std::function<void(const ChannelConfig &, const ChannelState &, gint64)> &use,
             GError **error)
{
    // The result is used below without a null check, so a caller must have had the channel
    // accepted first; the status and moving queries do so through query_channel.
    const ChannelConfig *cc = channel_config(c, channel, error);
    return c.store.with_state(
        Access::read,
        [&](State &s, gint64 now, GError **) -> gboolean {
            // Channels are numbered from 1 and the state's array from 0, so channel 1 is entry 0.
            // `use` runs inside with_state, and its references belong to that call: it should copy
            // out what it needs and keep no reference.
            use(*cc, s.channels[static_cast<size_t>(channel - 1)], now);
            return TRUE;
        },
        error);
}

// The channel of a query whose answer goes to `out` ("the NAME pointer").
const ChannelConfig *query_channel(Context &c, gint channel, const void *out, const char *name,
                                   GError **error)
{
    // The channel is judged before the pointer, so a call that is wrong in both reports the
    // channel. A null result means that the query must stop, with `error` already passed to
    // whichever check refused it.
    const ChannelConfig *cc = channel_config(c, channel, error);
    if (cc != nullptr && out == nullptr) {
        fail(error, ERROR_INVALID, "the %s pointer is missing", name);
        return nullptr;
    }
    return cc;
}

template <typename T>
T *copy_of(const T &record)
{
    // Copies the bytes of the record, so T has to be plain data without owned pointers. The block
    // comes from GLib's allocator, which is what lets the caller free it with g_free(). GLib ends
    // the process when memory runs out, so the result needs no check.
    return static_cast<T *>(g_memdup2(&record, sizeof record));
}

// The calls on a preset named by number or by name.
gboolean remove_call(const char *op, gint channel, const char *group, gint32 reserved,
                     PresetRef ref, GError **error)
{
    // `op` is the name of the exported function, which lets the by-number and by-name variants
    // share this body and still be told apart. Both lambdas capture the parameters by reference
    // and are therefore usable only until this call returns.
    return run(
        op, [&] { return preset_args(channel, group, reserved, ref); }, error,
        [&](Context &c, std::string &, GError **e) -> gboolean {
            return remove_preset(c, channel, group, ref, e);
        });
}

gboolean set_call(const char *op, gint channel, const char *group, gint32 reserved, PresetRef ref,
                  gint32 preset_arg, GError **error)
{
    return run(
        op,
        [&] {
            // The common preset text comes first and the one extra argument is appended, giving
            // for example "number=3, preset_arg=0" at the end. The value is not judged here but
            // handed on to set_preset.
            return preset_args(channel, group, reserved, ref) +
                   format(", preset_arg=%d", preset_arg);
        },
        error,
        [&](Context &c, std::string &, GError **e) -> gboolean {
            return set_preset(c, channel, group, ref, preset_arg, e);
        });
}

gboolean goto_call(const char *op, gint32 invoke_type, gint channel, const char *group,
                   gint32 reserved, PresetRef ref, ZelmarFixed speed, ZelmarCallback callback,
                   gpointer user_data, GError **error)
{
    return run(
        op,
        [&] {
            // Ends in a comma and a blank because goto_args puts the speed straight after it;
            // number 3 becomes "number=3, ".
            const std::string which =
                ref.by_name ? "name=" + quoted(ref.name) + ", " : format("number=%d, ", ref.number);
            return goto_args(invoke_type, channel, group, reserved, which, speed, callback,
                             user_data);
        },
        error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            // `callback` is handed on to goto_preset, whereas `user_data` appears in the argument
            // text only. `detail` goes along so that goto_preset can add its outcome to the trace
            // line.
            return goto_preset(c, invoke_type, channel, group, ref, speed, callback, detail, e);
        });
}

} // namespace

gboolean zelmar_init(void)
{
    return init_camera();
}

gboolean zelmar_cleanup(void)
{
    return cleanup_camera();
}

gint zelmar_get_num_video_channels(void)
{
    return count_channels();
}

gboolean zelmar_add_user_group(const gchar *name, gint32 priority, gint32 poll_timeout,
                               gint32 flags, gint32 control_timeout, gint32 *group_id,
                               GError **error)
{
    // A callable rather than a finished string, so run() decides whether and when the text is
    // built. It captures by reference and reads the arguments as they are at that moment.
    const auto args = [&] {
        return format("name=%s, priority=%d, poll_timeout=%d, flags=%d, control_timeout=%d",
                      quoted(name).c_str(), priority, poll_timeout, flags, control_timeout);
    };
    // Set before run() so that every failure leaves an id below 0, including one that run()
    // produces without reaching the body. Callers judge success by the id alone, so a stale value
    // of 0 or more would pass for a registration.
    if (group_id != nullptr)
        *group_id = -1;
    return run("zelmar_add_user_group", args, error,
               [&](Context &c, std::string &detail, GError **e) -> gboolean {
                   // Checked inside the body, not before run(), so that this failure takes the
                   // same way through run() as the others.
                   if (group_id == nullptr) {
                       fail(e, ERROR_INVALID, "the group_id pointer is missing");
                       return FALSE;
                   }
                   gint32 id = -1;
                   // The error of the first attempt is held back here because it need not be
                   // final: if the local registration succeeds, the call succeeds and this error
                   // is freed unseen. Handing `e` to both attempts could set one error slot twice,
                   // which GLib does not allow.
                   g_autoptr(GError) refused = nullptr;
                   const gboolean added = c.store.with_state(
                       Access::write,
                       [&](State &s, gint64, GError **err) -> gboolean {
                           return add_group(s, name, priority, poll_timeout, flags, control_timeout,
                                            self_process(), id, err);
                       },
                       &refused);
                   // Only a refusal by the folder leads to the local registration. Any other
                   // failure, such as add_group turning the request down, is the caller's answer.
                   // g_steal_pointer passes on ownership, as the automatic cleanup would otherwise
                   // free an error that the caller now holds.
                   if (!added && !c.store.folder_refused()) {
                       g_propagate_error(e, g_steal_pointer(&refused));
                       return FALSE;
                   }
                   // Where the folder takes no change, the registration is
                   // this process's own, so that its queries still answer.
                   if (!added && !c.store.add_local_group(name, priority, poll_timeout, flags,
                                                          control_timeout, id, e))
                       return FALSE;
                   *group_id = id;
                   detail = format(" group_id=%d", id);
                   return TRUE;
               });
}

gboolean zelmar_remove_user_group(gint32 group_id, GError **error)
{
    return run(
        "zelmar_remove_user_group", [&] { return format("group_id=%d", group_id); }, error,
        [&](Context &c, std::string &, GError **e) -> gboolean {
            // Registrations kept by this process alone are tried first, since they were made
            // precisely because the state folder took no change. When one matches, the call is
            // done without with_state; otherwise the id is looked for in the shared state.
            if (c.store.remove_local_group(group_id))
                return TRUE;
            return c.store.with_state(
                Access::write,
                [&](State &s, gint64 now, GError **err) -> gboolean {
                    return remove_group(s, group_id, now, self_process(), err);
                },
                e);
        });
}

gboolean zelmar_queue(gint channel, const gchar *group, gint32 reserved, gint32 request,
                      gint32 *queue_pos, gint32 *time_to_pos_one, gint32 *poll_time, GError **error)
{
    static const char *const names[] = {"ask", "drop", "query", "poll"};
    // Guards both uses of `names`, which is indexed by the request itself. Request 1 is traced as
    // "request=1 drop", while an unknown 7 is traced as the bare number and then refused in the
    // body.
    const bool known = request >= QUEUE_ASK && request <= QUEUE_POLL;
    const auto args = [&] {
        return format("channel=%d, group=%s, reserved=%d, request=%d%s%s", channel,
                      quoted(group).c_str(), reserved, request, known ? " " : "",
                      known ? names[request] : "");
    };
    return run(
        "zelmar_queue", args, error, [&](Context &c, std::string &detail, GError **e) -> gboolean {
            // Comes before the test of the request, so an unknown channel is reported first when
            // both are wrong.
            if (channel_config(c, channel, e) == nullptr)
                return FALSE;
            if (!known) {
                fail(e, ERROR_INVALID, "unknown control queue request %d (0 to 3)", request);
                return FALSE;
            }
            QueueAnswer a;
            const double ts = c.config.time_scale;
            // Only a query gets by with read access; asking, dropping and polling take write
            // access. The answer is collected in `a` inside the callback and handed out after
            // on_channel has succeeded.
            if (!on_channel(
                    c, channel, group, request == QUEUE_QUERY ? Access::read : Access::write, false,
                    [&](State &s, ChannelState &cs, const Group &g, gint64 now,
                        GError **err) -> gboolean {
                        return queue_request(s, cs, channel, g, request, now, ts, a, err);
                    },
                    e))
                return FALSE;
            // Each of the three results is optional and skipped when its pointer is null. After a
            // failure none of them has been written, so the caller's variables keep their old
            // values.
            if (queue_pos != nullptr)
                *queue_pos = a.queue_pos;
            if (time_to_pos_one != nullptr)
                *time_to_pos_one = a.time_to_pos_one;
            if (poll_time != nullptr)
                *poll_time = a.poll_time;
            detail = format(" queue_pos=%d time_to_pos_one=%d poll_time=%d", a.queue_pos,
                            a.time_to_pos_one, a.poll_time);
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
    // Kinds and values are both listed as pan, tilt, zoom, the order of AxisIndex, because
    // check_move and apply_move index them by axis. A slip in either list would drive one axis
    // with the words of another.
    const MoveRequest move{{pan_kind, tilt_kind, zoom_kind}, {pan, tilt, zoom}, speed};
    // The words without an effect on the motion, in parameter order. They reach only the argument
    // text, as does cont_arg, which move_args takes separately. So a call that differs in nothing
    // but these words moves the camera in the same way.
    const gint32 spare[23] = {reserved, pan2, pan3, tilt2, tilt3, zoom2, zoom3, w17,
                              w18,      w19,  w20,  w21,   w22,   w23,   w24,   w25,
                              w26,      w27,  w28,  w30,   w31,   w33,   w34};
    const auto args = [&] {
        return move_args(invoke_type, channel, group, move.kinds, move.values, speed, cont_arg,
                         spare);
    };
    return run(
        "zelmar_move_ptz_ext", args, error, [&](Context &c, std::string &, GError **e) -> gboolean {
            const ChannelConfig *cc = channel_config(c, channel, e);
            // The order matters: check_move dereferences `cc`, so the null test has to come first.
            // All three tests precede on_channel, so a move refused for one axis, say zoom, leaves
            // pan and tilt unmoved too.
            if (cc == nullptr || !check_invocation(invoke_type, nullptr, e) ||
                !check_move(*cc, channel, move, e))
                return FALSE;
            const double ts = c.config.time_scale;
            return on_channel(
                c, channel, group, Access::write, true,
                [&](State &s, ChannelState &cs, const Group &, gint64 now, GError **) {
                    // A continuous motion ends with the registered process
                    // that began it, should that die without cleaning up.
                    const Process me = self_process();
                    // The registration is looked up in the same state that the move then changes,
                    // so the two cannot disagree. A process without a registration passes an empty
                    // Process in place of itself. The owner matters for continuous motions alone;
                    // apply_motion ignores it for the other kinds.
                    apply_move(*cc, cs, move, now, ts, holds_registration(s, me) ? me : Process{});
                    return TRUE;
                },
                e);
        });
}

gboolean zelmar_get_ptz_status(gint channel, ZelmarPtzStatus **status, GError **error)
{
    return run(
        "zelmar_get_ptz_status", [&] { return channel_arg(channel); }, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            if (query_channel(c, channel, status, "status", e) == nullptr)
                return FALSE;
            // Filled inside the callback and copied to the heap only after read_channel has
            // succeeded. A failure thus returns with no block allocated and *status untouched, as
            // the header promises that nothing is handed back.
            ZelmarPtzStatus record{};
            if (!read_channel(
                    c, channel,
                    [&](const ChannelConfig &cc, const ChannelState &cs, gint64 now) {
                        record = status_of(cc, cs, now, c.config.time_scale);
                    },
                    e))
                return FALSE;
            *status = copy_of(record);
            // The text is put together only when tracing is on, as nothing else reads it.
            if (c.trace.enabled())
                detail = status_detail(record);
            return TRUE;
        });
}

gboolean zelmar_get_ptz_limits(gint channel, ZelmarPtzLimits **limits, GError **error)
{
    return run(
        "zelmar_get_ptz_limits", [&] { return channel_arg(channel); }, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            const ChannelConfig *cc = query_channel(c, channel, limits, "limits", e);
            if (cc == nullptr)
                return FALSE;
            // Filled by position, so the order must match ZelmarPtzLimits: minimum before maximum,
            // for pan, tilt and zoom in turn. The values come from the channel's configuration
            // alone, so this query does not go through with_state and its answer does not depend
            // on where the camera stands.
            const ZelmarPtzLimits r{cc->pan.min,  cc->pan.max,  cc->tilt.min,
                                    cc->tilt.max, cc->zoom.min, cc->zoom.max};
            *limits = copy_of(r);
            detail = format(" pan=%d..%d tilt=%d..%d zoom=%d..%d", r.min_pan, r.max_pan, r.min_tilt,
                            r.max_tilt, r.min_zoom, r.max_zoom);
            return TRUE;
        });
}

gboolean zelmar_get_ptz_driver_capabilities(gint channel, ZelmarPtzCapabilities **caps,
                                            GError **error)
{
    return run(
        "zelmar_get_ptz_driver_capabilities", [&] { return channel_arg(channel); }, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            const ChannelConfig *cc = query_channel(c, channel, caps, "capabilities", e);
            if (cc == nullptr)
                return FALSE;
            // Also filled by position, with the mask first. The record has whole numbers only, so
            // the speeds are rounded to the nearest one: 59.6 is reported as 60, while the motions
            // themselves are computed from the unrounded rate.
            const ZelmarPtzCapabilities r{cc->capabilities,
                                          static_cast<gint32>(std::lround(cc->max_pan_speed)),
                                          static_cast<gint32>(std::lround(cc->max_tilt_speed)),
                                          static_cast<gint32>(std::lround(cc->max_zoom_speed))};
            *caps = copy_of(r);
            detail = format(" mask=0x%03X", r.mask);
            return TRUE;
        });
}

gboolean zelmar_is_ptz_moving(gint channel, gboolean *is_moving, GError **error)
{
    return run(
        "zelmar_is_ptz_moving", [&] { return channel_arg(channel); }, error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            if (query_channel(c, channel, is_moving, "is_moving", e) == nullptr)
                return FALSE;
            bool moving = false;
            if (!read_channel(
                    c, channel,
                    [&](const ChannelConfig &cc, const ChannelState &cs, gint64 now) {
                        // Evaluated at the `now` that with_state supplies, so all three axes are
                        // judged at one instant. One moving axis is enough for the answer to be
                        // true.
                        moving = channel_moving(cc, cs, now, c.config.time_scale);
                    },
                    e))
                return FALSE;
            *is_moving = moving ? TRUE : FALSE;
            detail = moving ? " moving" : " still";
            return TRUE;
        });
}

gboolean zelmar_create_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, gint32 *number, GError **error)
{
    return run(
        "zelmar_create_preset_name",
        [&] {
            // With by_name true the number is not looked at, and 0 merely fills the field.
            // `number` is where the new preset's number goes, so it is left out of the argument
            // text.
            return preset_args(channel, group, reserved, PresetRef{0, name, true});
        },
        error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            return create_preset(c, channel, group, name, number, detail, e);
        });
}

gboolean zelmar_remove_preset_number(gint channel, const gchar *group, gint32 reserved,
                                     gint32 number, GError **error)
{
    // The by-number form: by_name is false, so preset_args prints the number and leaves the null
    // name alone. The by-name calls do the reverse, with 0 as the number.
    return remove_call("zelmar_remove_preset_number", channel, group, reserved,
                       PresetRef{number, nullptr, false}, error);
}

gboolean zelmar_remove_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, GError **error)
{
    return remove_call("zelmar_remove_preset_name", channel, group, reserved,
                       PresetRef{0, name, true}, error);
}

gboolean zelmar_set_preset_number(gint channel, const gchar *group, gint32 reserved, gint32 number,
                                  gint32 preset_arg, GError **error)
{
    return set_call("zelmar_set_preset_number", channel, group, reserved,
                    PresetRef{number, nullptr, false}, preset_arg, error);
}

gboolean zelmar_set_preset_name(gint channel, const gchar *group, gint32 reserved,
                                const gchar *name, gint32 preset_arg, GError **error)
{
    return set_call("zelmar_set_preset_name", channel, group, reserved, PresetRef{0, name, true},
                    preset_arg, error);
}

gboolean zelmar_goto_preset_number(gint32 invoke_type, gint channel, const gchar *group,
                                   gint32 reserved, gint32 number, ZelmarFixed speed,
                                   ZelmarCallback callback, gpointer user_data, GError **error)
{
    return goto_call("zelmar_goto_preset_number", invoke_type, channel, group, reserved,
                     PresetRef{number, nullptr, false}, speed, callback, user_data, error);
}

gboolean zelmar_goto_preset_name(gint32 invoke_type, gint channel, const gchar *group,
                                 gint32 reserved, const gchar *name, ZelmarFixed speed,
                                 ZelmarCallback callback, gpointer user_data, GError **error)
{
    return goto_call("zelmar_goto_preset_name", invoke_type, channel, group, reserved,
                     PresetRef{0, name, true}, speed, callback, user_data, error);
}

gboolean zelmar_goto_home(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                          ZelmarFixed speed, ZelmarCallback callback, gpointer user_data,
                          GError **error)
{
    return run(
        "zelmar_goto_home",
        [&] {
            // The home position has no number or name to show, so `which` is empty and the speed
            // follows the reserved word directly.
            return goto_args(invoke_type, channel, group, reserved, "", speed, callback, user_data);
        },
        error,
        [&](Context &c, std::string &, GError **e) -> gboolean {
            return goto_home(c, invoke_type, channel, group, speed, callback, e);
        });
}

gboolean zelmar_query_presets(gint channel, const gchar *group, gint32 reserved, gint32 query_arg,
                              ZelmarPreset ***presets, guint16 *count, GError **error)
{
    return run(
        "zelmar_query_presets",
        [&] {
            return format("channel=%d, group=%s, reserved=%d, query_arg=%d", channel,
                          quoted(group).c_str(), reserved, query_arg);
        },
        error,
        [&](Context &c, std::string &detail, GError **e) -> gboolean {
            // Everything beyond the argument text is left to query_presets, including the filling
            // of `presets` and `count`. Both pointers are handed over as received, and the array
            // and its entries become the caller's to free.
            return query_presets(c, channel, group, query_arg, presets, count, detail, e);
        });
}
