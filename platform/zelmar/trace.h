// Watching and breaking the camera: the trace of every service call
// (ZELMAR_SIM_TRACE) and the failures asked for (ZELMAR_SIM_FAIL).
#ifndef ZELMAR_SIM_TRACE_H
#define ZELMAR_SIM_TRACE_H

#include <string>
#include <vector>

#include <glib.h>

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

} // namespace zelmar_sim

#endif
