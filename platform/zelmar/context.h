// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The camera's settings for the process and the frame of every call: the
// process-wide lock, the settings read on first use, ZELMAR_SIM_FAIL, the
// state file's lock and the trace line.
#ifndef ZELMAR_SIM_CONTEXT_H
#define ZELMAR_SIM_CONTEXT_H

#include <functional>
#include <string>
#include <vector>

#include <glib.h>

#include "config.h"
#include "mutex_lock.h"
#include "state.h"
#include "store.h"
#include "trace.h"
#include "zelmar.h"

namespace zelmar_sim
{

// Everything read from the environment and the configuration file.
struct Context {
    Config config;
    std::string state_path;
    Store store; // of state_path
    Trace trace;
    std::vector<FailRule> fail_rules;
    bool ready = false; // false: every call fails with setup_error
    std::string setup_error;
};

// The three calls without an error slot.
gboolean init_camera();
gboolean cleanup_camera();
gint count_channels();

// The work of one call: fills `detail` for the trace line on success (the
// body may leave it when the trace is off).
using Body = std::function<gboolean(Context &c, std::string &detail, GError **error)>;

// Runs one call under the process-wide lock: applies the settings' error or
// a ZELMAR_SIM_FAIL rule, else the body, and writes the trace line.
// The arguments as the trace line shows them, made only when tracing.
using Args = std::function<std::string()>;

gboolean run(const char *op, const Args &args, GError **error, const Body &body);
// The same for the test controls of zelmar-sim.h, which no failure rule
// makes fail.
gboolean run_control(const char *op, const Args &args, GError **error, const Body &body);

// zelmar_sim_set_failures: the process's failure rules from now on, in
// place of those of ZELMAR_SIM_FAIL, also after zelmar_cleanup. Rules that
// cannot be read change nothing.
gboolean set_failure_rules(const char *rules, GError **error);

// Whether the settings of this process give the camera a manual clock.
bool clock_is_manual();

// The configuration of a channel that exists and has PTZ, else NULL.
const ChannelConfig *channel_config(const Context &c, gint channel, GError **error);

// Only invoke type 0 without a completion callback is supported.
gboolean check_invocation(gint32 invoke_type, ZelmarCallback callback, GError **error);

// The state work of a call on one channel on behalf of a group: the group
// must exist and, for `controlled` work, no other group may hold control.
using ChannelFn = std::function<gboolean(State &s, ChannelState &cs, const Group &group, gint64 now,
                                         GError **error)>;

gboolean on_channel(Context &c, gint channel, const char *group_name, Access access,
                    bool controlled, const ChannelFn &fn, GError **error);

} // namespace zelmar_sim

#endif
