// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Watching and breaking the camera: the trace of every service call
// (ZELMAR_SIM_TRACE) and the failures asked for (ZELMAR_SIM_FAIL).
#ifndef ZELMAR_SIM_TRACE_H
#define ZELMAR_SIM_TRACE_H

#include <string>
#include <vector>

#include <glib.h>

#include "zelmar.h"

namespace zelmar_sim
{

// Where trace lines go: nowhere, stderr or a file opened for appending.
class Trace
{
  public:
    Trace() = default;
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;
    ~Trace();

    // `setting` is NULL or empty (no trace), "stderr", or a path.
    gboolean open(const char *setting, GError **error);
    bool enabled() const { return fd_ >= 0; }
    bool to_stderr() const { return fd_ == 2; }
    // Writes "zelmar[pid] hh:mm:ss.mmm <text>" as one line, in one write, so
    // that the lines of concurrent processes do not mix.
    void line(const std::string &text) const;

  private:
    int fd_ = -1;
    bool owned_ = false;
};

struct FailRule {
    std::string op; // full operation name, or "*" for every operation
    bool with_message = false;
    std::string message;
};

// Parses "rule,rule,...", each rule "operation" (fail without an error) or
// "operation=message" (fail with that message); the operation with or
// without its "zelmar_" prefix, or "*"; "\," and "\\" escape within messages.
gboolean parse_fail_rules(const char *setting, std::vector<FailRule> &rules, GError **error);

// The rule for `op`, or NULL. A rule naming the operation wins over "*",
// which covers every operation but zelmar_init, zelmar_cleanup and
// zelmar_get_num_video_channels.
const FailRule *find_fail_rule(const std::vector<FailRule> &rules, const char *op);

// The names of the twenty operations of the service contract.
extern const char *const OPERATIONS[];

// How a trace line shows the arguments: a 16.16 value as a decimal, a string
// quoted with its quotes, backslashes and control characters escaped (NULL
// as NULL), one axis's motion as "-", "abs V", "rel V" or "cont V".
std::string fixed_text(ZelmarFixed value);
std::string quoted(const char *s);
std::string motion_text(gint32 kind, ZelmarFixed value);

// The arguments of a move call; `spare` holds the words 4, 6, 7, 10, 11,
// 14, 15, 17 to 28, 30, 31, 33 and 34, shown only when they are not 0.
std::string move_args(gint32 invoke_type, gint channel, const char *group, const gint32 kinds[3],
                      const ZelmarFixed values[3], ZelmarFixed speed, gint32 cont_arg,
                      const gint32 (&spare)[23]);

// What a status record says.
std::string status_detail(const ZelmarPtzStatus &s);

} // namespace zelmar_sim

#endif
