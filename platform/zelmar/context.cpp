// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "context.h"

#include <cstdio>

#include "axes.h"
#include "error.h"
#include "format.h"
#include "queue.h"

namespace zelmar_sim
{
namespace
{

// Keeps one process-wide Context, built on first use from the environment and the configuration
// file, and runs calls against it under one mutex. run and run_control pass through run_call,
// which takes the lock, gets the context, runs the body and writes the trace line; on_channel does
// a channel's work inside the store's with_state. A failed setup is kept too, so later calls
// report the same setup_error until cleanup_camera deletes the context. chosen_rules lives outside
// the context and so outlasts it.
GMutex context_lock;
Context *context = nullptr;
// Set by zelmar_sim_set_failures, in place of ZELMAR_SIM_FAIL's.
std::vector<FailRule> *chosen_rules = nullptr;

// Holds the context lock for a scope.
struct Locked : yxptz::MutexLock {
    // A GMutex is not recursive: code that runs under this lock, a Body included, must not call
    // run, clock_is_manual or another function that takes it.
    Locked() noexcept : MutexLock(&context_lock) {}
};

// Later steps override earlier ones: the file fills c.config, then single environment variables
// replace values in it. The first bad setting ends the work with `error` set and leaves `c` partly
// filled.
gboolean setup(Context &c, GError **error)
{
    if (!c.trace.open(g_getenv("ZELMAR_SIM_TRACE"), error) ||
        !parse_fail_rules(g_getenv("ZELMAR_SIM_FAIL"), c.fail_rules, error))
        return FALSE;
    // ZELMAR_SIM_FAIL has been parsed by now, so a malformed value there fails the setup even when
    // chosen rules would replace it.
    if (chosen_rules != nullptr)
        c.fail_rules = *chosen_rules;
    const char *config_path = g_getenv("ZELMAR_SIM_CONFIG");
    // An empty variable counts as unset, here and for the settings below.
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
    const char *wait = g_getenv("ZELMAR_SIM_LOCK_TIMEOUT");
    if (wait != nullptr && wait[0] != '\0' && !parse_lock_timeout(wait, c.config.lock_timeout)) {
        fail(error, ERROR_CONFIG,
             "ZELMAR_SIM_LOCK_TIMEOUT: “%s” is not a number of seconds from 0 to %g", wait,
             MAX_LOCK_TIMEOUT);
        return FALSE;
    }
    const char *clock = g_getenv("ZELMAR_SIM_CLOCK");
    if (clock != nullptr && clock[0] != '\0' && !parse_clock(clock, c.config.manual_clock)) {
        fail(error, ERROR_CONFIG, "ZELMAR_SIM_CLOCK: “%s” is not real or manual", clock);
        return FALSE;
    }
    // A manual clock moves everything timed by exactly what it is told.
    if (c.config.manual_clock)
        c.config.time_scale = 1.0;
    const char *state = g_getenv("ZELMAR_SIM_STATE");
    if (state != nullptr && state[0] != '\0') {
        // Made absolute against the current directory, so a later chdir() does not lead to another
        // state file.
        g_autofree gchar *absolute = g_canonicalize_filename(state, nullptr);
        c.state_path = absolute;
    } else {
        c.state_path = default_state_path(config_path, c.config.manual_clock);
    }
    c.store.open(c.config, c.state_path);
    return TRUE;
}

// Settings problems are reported by the failing call and, since the library
// cannot always pass them on, on stderr.
void complain(const Context &c, const char *message)
{
    // With the trace on stderr, init_camera and run_call show the same message in their trace
    // lines, and printing it here would double it.
    if (!c.trace.to_stderr())
        std::fprintf(stderr, "zelmar (virtual camera): %s\n", message);
}

// The caller must hold context_lock. The pointer is set before setup runs, so a failed setup is
// neither repeated nor complained about again on the next call.
Context &get_context()
{
    if (context != nullptr)
        return *context;
    context = new Context;
    g_autoptr(GError) error = nullptr;
    context->ready = setup(*context, &error);
    if (!context->ready) {
        // Needs setup to set `error` on every FALSE return, as the message is read without a
        // check.
        context->setup_error = error->message;
        complain(*context, error->message);
    }
    return *context;
}

// Motions that have ended are written as rest, for a readable file.
void settle(Axis &a, Limits l, gint64 now, double ts)
{
    if (a.mode != Mode::idle && !axis_moving(a, l, now, ts))
        axis_stop(a, l, now, ts);
}

} // namespace

// The failure rule is looked up only when the settings are good, and a matching rule skips the
// look at the state file.
gboolean init_camera()
{
    Locked locked;
    Context &c = get_context();
    gboolean ok = c.ready;
    g_autoptr(GError) error = nullptr;
    const FailRule *rule = ok ? find_fail_rule(c.fail_rules, "zelmar_init") : nullptr;
    if (rule != nullptr) {
        ok = FALSE;
    } else if (ok) {
        // A corrupt state file is reported now, where it can be seen.
        ok = c.store.with_state(
            Access::read, [](State &, gint64, GError **) { return TRUE; }, &error);
        // Bad settings were already complained about in get_context, so only a failure of the
        // store is printed here.
        if (!ok)
            complain(c, error->message);
    }
    if (c.trace.enabled()) {
        std::string result = ok ? "TRUE" : "FALSE";
        if (!c.ready)
            result += ": " + c.setup_error;
        else if (rule != nullptr)
            result += " (ZELMAR_SIM_FAIL)";
        else if (!ok)
            result += format(": %s", error->message);
        // The temporary string of the inner format() lives until this whole expression ends, so
        // its c_str() is still valid while the outer one reads it.
        c.trace.line(
            format("zelmar_init() -> %s; %zu channel(s) from %s, state %s, %s", result.c_str(),
                   c.config.channels.size(), c.config.source.c_str(), c.state_path.c_str(),
                   c.config.manual_clock ? "manual clock"
                                         : format("time_scale %g", c.config.time_scale).c_str()));
    }
    return ok;
}

// A context whose setup failed is deleted as well, which lets corrected settings take effect. An
// injected failure keeps the context as it is.
gboolean cleanup_camera()
{
    Locked locked;
    if (context == nullptr)
        return TRUE; // nothing loaded, nothing to release
    Context &c = *context;
    const bool injected = c.ready && find_fail_rule(c.fail_rules, "zelmar_cleanup") != nullptr;
    // Written before the delete, because the trace belongs to the context.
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

gint count_channels()
{
    Locked locked;
    Context &c = get_context();
    const bool injected =
        c.ready && find_fail_rule(c.fail_rules, "zelmar_get_num_video_channels") != nullptr;
    // With no error slot, bad settings and an injected failure both come back as 0; only the trace
    // line tells them apart.
    const gint count = c.ready && !injected ? static_cast<gint>(c.config.channels.size()) : 0;
    if (c.trace.enabled()) {
        std::string why = injected ? " (ZELMAR_SIM_FAIL)" : "";
        if (!c.ready)
            why = ": " + c.setup_error;
        c.trace.line(format("zelmar_get_num_video_channels() -> %d%s", count, why.c_str()));
    }
    return count;
}

namespace
{

gboolean run_call(const char *op, const Args &args, GError **error, const Body &body,
                  bool injectable)
{
    Locked locked;
    Context &c = get_context();
    // Errors are gathered here first, so the trace line can show the message even when the caller
    // passed no error slot.
    g_autoptr(GError) local = nullptr;
    std::string detail;
    gboolean ok = FALSE;
    const FailRule *rule = c.ready && injectable ? find_fail_rule(c.fail_rules, op) : nullptr;
    if (!c.ready) {
        fail(&local, ERROR_CONFIG, "%s", c.setup_error.c_str());
    } else if (rule != nullptr) {
        // A rule without a message makes the call return FALSE with no error set.
        if (rule->with_message)
            fail(&local, ERROR_INJECTED, "%s", rule->message.c_str());
        detail = " (ZELMAR_SIM_FAIL)";
    } else {
        ok = body(c, detail, &local);
    }
    if (c.trace.enabled()) {
        std::string result = ok ? "TRUE" : "FALSE";
        if (!ok && local != nullptr)
            result += format(": %s", local->message);
        else if (!ok && rule == nullptr)
            result += " without an error";
        c.trace.line(format("%s(%s) -> %s%s", op, args().c_str(), result.c_str(), detail.c_str()));
    }
    // Ownership moves to the caller's slot, or the error is freed if there is none; stealing the
    // pointer keeps the automatic cleanup from freeing it twice.
    if (local != nullptr)
        g_propagate_error(error, g_steal_pointer(&local));
    return ok;
}

} // namespace

gboolean run(const char *op, const Args &args, GError **error, const Body &body)
{
    return run_call(op, args, error, body, true);
}

gboolean run_control(const char *op, const Args &args, GError **error, const Body &body)
{
    return run_call(op, args, error, body, false);
}

gboolean set_failure_rules(const char *rules, GError **error)
{
    // Parsed into a local before the lock is taken, so text that fails to parse leaves both rule
    // sets untouched.
    std::vector<FailRule> parsed;
    if (!parse_fail_rules(rules, parsed, error))
        return FALSE;
    Locked locked;
    // Null means that no choice was made, so a chosen but empty set still replaces the rules of
    // ZELMAR_SIM_FAIL in setup.
    if (chosen_rules == nullptr)
        chosen_rules = new std::vector<FailRule>;
    *chosen_rules = parsed;
    // A context that is not ready applies no rules; the setup after the next cleanup picks up
    // chosen_rules.
    if (context != nullptr && context->ready)
        context->fail_rules = std::move(parsed);
    return TRUE;
}

// May itself trigger the setup, and answers false when the settings are bad.
bool clock_is_manual()
{
    Locked locked;
    const Context &c = get_context();
    return c.ready && c.config.manual_clock;
}

// Channels count from 1: with three channels, 1 to 3 map to indexes 0 to 2, while 0 and 4 fail.
// The result points into c.config, so it must not be used once the context is deleted.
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

// `channel` must have passed channel_config first, as it is used as an index here without a check.
gboolean on_channel(Context &c, gint channel, const char *group_name, Access access,
                    bool controlled, const ChannelFn &fn, GError **error)
{
    const double ts = c.config.time_scale;
    return c.store.with_state(
        access,
        [&](State &s, gint64 now, GError **e) -> gboolean {
            const Group *found = find_group(s, group_name, e);
            if (found == nullptr)
                return FALSE;
            // A copy, because expire_queue and fn may change the state, and a change to its groups
            // could leave `found` dangling.
            const Group group = *found;
            ChannelState &cs = s.channels[static_cast<size_t>(channel - 1)];
            // Comes before check_control, so that control is judged on the queue as it stands at
            // `now`.
            expire_queue(s, cs, now, ts);
            if (controlled && !check_control(s, cs, channel, group, e))
                return FALSE;
            if (!fn(s, cs, group, now, e))
                return FALSE;
            const ChannelConfig &cc = c.config.channels[static_cast<size_t>(channel - 1)];
            // Runs after fn, so a motion that fn leaves already finished is settled too; a FALSE
            // from fn skips it.
            settle(cs.pan, pan_limits(cc), now, ts);
            settle(cs.tilt, tilt_limits(cc), now, ts);
            settle(cs.zoom, zoom_limits(cc), now, ts);
            return TRUE;
        },
        error);
}

} // namespace zelmar_sim
