// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "trace.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error.h"
#include "fd.h"
#include "format.h"

namespace zelmar_sim
{

// Opens the destination of the trace, formats the arguments and results that go into its lines,
// and parses and looks up the rules that make calls fail. Trace::open() settles the descriptor
// once, and line() writes to it or does nothing while it is negative. parse_fail_rules() turns a
// setting into rules whose names are checked against this table, and find_fail_rule() then picks
// the one for an operation. The table ends with a null pointer, which known_operation() relies on
// to stop, so new names go before it.
const char *const OPERATIONS[] = {
    "zelmar_init",
    "zelmar_cleanup",
    "zelmar_get_num_video_channels",
    "zelmar_add_user_group",
    "zelmar_remove_user_group",
    "zelmar_queue",
    "zelmar_move_ptz_ext",
    "zelmar_get_ptz_status",
    "zelmar_get_ptz_limits",
    "zelmar_get_ptz_driver_capabilities",
    "zelmar_is_ptz_moving",
    "zelmar_create_preset_name",
    "zelmar_remove_preset_number",
    "zelmar_remove_preset_name",
    "zelmar_set_preset_number",
    "zelmar_set_preset_name",
    "zelmar_goto_preset_number",
    "zelmar_goto_preset_name",
    "zelmar_goto_home",
    "zelmar_query_presets",
    nullptr,
};

// Closes only a descriptor that open() made itself; with "stderr" owned_ stays false, so the
// process keeps its descriptor 2.
Trace::~Trace()
{
    if (owned_ && fd_ >= 0)
        close(fd_);
}

gboolean Trace::open(const char *setting, GError **error)
{
    // Tracing stays off: fd_ keeps -1, and that still counts as success.
    if (setting == nullptr || setting[0] == '\0')
        return TRUE;
    if (std::strcmp(setting, "stderr") == 0) {
        fd_ = 2;
        return TRUE;
    }
    // A regular file only: a FIFO without a reader would hold every start-up
    // in open(), and a link would take the lines to wherever it points.
    Fd file(::open(setting,
                   O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                   0644));
    // With O_NOFOLLOW a symbolic link as the last component fails with ELOOP, which gets its own
    // message because the system's text would not tell the user what to change.
    if (file.fd < 0 && errno == ELOOP) {
        fail(error, ERROR_CONFIG,
             "ZELMAR_SIM_TRACE: %s is a symbolic link; the trace is written to a regular file "
             "only: name the file itself",
             setting);
        return FALSE;
    }
    struct stat st {
    };
    // Asks the open descriptor rather than the path, so the type checked below is that of the very
    // file the lines will go to. A FIFO that does have a reader opens fine and is refused by that
    // check.
    const bool opened = file.fd >= 0 && fstat(file.fd, &st) == 0;
    if (!opened && errno != ENXIO) {
        fail(error, ERROR_CONFIG, "ZELMAR_SIM_TRACE: cannot open %s: %s", setting,
             g_strerror(errno));
        return FALSE;
    }
    // ENXIO: a FIFO that no process reads.
    if (!opened || !S_ISREG(st.st_mode)) {
        fail(error, ERROR_CONFIG,
             "ZELMAR_SIM_TRACE: %s is not a regular file; the trace is written to a regular "
             "file or to stderr",
             setting);
        return FALSE;
    }
    fd_ = file.fd;
    // Ownership passes to fd_, which the destructor closes from now on; the local Fd must no
    // longer hold the descriptor.
    file.fd = -1;
    owned_ = true;
    return TRUE;
}

// Returns nothing and reports nothing: a write that fails for a reason other than EINTR loses the
// line, and the traced call goes on.
void Trace::line(const std::string &text) const
{
    if (fd_ < 0)
        return;
    g_autoptr(GDateTime) now = g_date_time_new_now_local();
    g_autofree gchar *clock = g_date_time_format(now, "%H:%M:%S");
    // Truncated, not rounded: 999999 microseconds give 999, so the field never needs a fourth
    // digit.
    const int ms = g_date_time_get_microsecond(now) / 1000;
    const std::string out =
        format("zelmar[%d] %s.%03d %s\n", static_cast<int>(getpid()), clock, ms, text.c_str());
    // One write: O_APPEND keeps whole lines together across processes.
    while (write(fd_, out.data(), out.size()) < 0 && errno == EINTR) {
    }
}

namespace
{

bool known_operation(const std::string &name)
{
    for (const char *const *op = OPERATIONS; *op != nullptr; op++) {
        if (name == *op)
            return true;
    }
    return false;
}

// Splits at unescaped commas and undoes the escapes.
std::vector<std::string> split_rules(const char *setting)
{
    // Starts with one empty part so that back() is valid from the first character.
    std::vector<std::string> parts(1);
    for (const char *p = setting; *p != '\0'; p++) {
        // A backslash before anything else, or at the very end, stays as an ordinary character.
        // The setting a=x\,y,b gives the two parts "a=x,y" and "b".
        if (*p == '\\' && (p[1] == ',' || p[1] == '\\')) {
            parts.back() += *++p;
        } else if (*p == ',') {
            parts.emplace_back();
        } else {
            parts.back() += *p;
        }
    }
    return parts;
}

std::string trim(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

// Replaces the contents of `rules`. On failure it still holds the rules that came before the bad
// one, so callers should use it only after TRUE.
gboolean parse_fail_rules(const char *setting, std::vector<FailRule> &rules, GError **error)
{
    rules.clear();
    if (setting == nullptr || setting[0] == '\0')
        return TRUE;
    for (const std::string &part : split_rules(setting)) {
        FailRule rule;
        const auto eq = part.find('=');
        rule.op = trim(part.substr(0, eq));
        // Split at the first '=' only, so a message may contain more of them. The message keeps
        // its blanks, while the operation is trimmed.
        if (eq != std::string::npos) {
            rule.with_message = true;
            rule.message = part.substr(eq + 1);
        }
        // A part such as "=busy" is not skipped: its name becomes "zelmar_", which is not in the
        // table, and the setting is refused.
        if (rule.op.empty() && !rule.with_message)
            continue; // "a,,b" or a trailing comma
        if (rule.op != "*" && !g_str_has_prefix(rule.op.c_str(), "zelmar_"))
            rule.op = "zelmar_" + rule.op;
        if (rule.op != "*" && !known_operation(rule.op)) {
            fail(error, ERROR_CONFIG,
                 "ZELMAR_SIM_FAIL: “%s” is not an operation of the service (for example "
                 "zelmar_goto_home=busy,zelmar_queue)",
                 trim(part.substr(0, eq)).c_str());
            return FALSE;
        }
        rules.push_back(std::move(rule));
    }
    return TRUE;
}

// The result points into `rules` and is valid only while that vector is unchanged. Order does not
// matter between a named rule and "*": with "*=x,queue=y", zelmar_queue gets "y". Among rules of
// the same kind the first one wins.
const FailRule *find_fail_rule(const std::vector<FailRule> &rules, const char *op)
{
    // "*" spares the three calls without an error slot, so that a library
    // can still start and meet the failures in its own calls.
    const bool spared = std::strcmp(op, "zelmar_init") == 0 ||
                        std::strcmp(op, "zelmar_cleanup") == 0 ||
                        std::strcmp(op, "zelmar_get_num_video_channels") == 0;
    const FailRule *any = nullptr;
    for (const FailRule &rule : rules) {
        if (rule.op == op)
            return &rule;
        if (rule.op == "*" && any == nullptr && !spared)
            any = &rule;
    }
    return any;
}

std::string fixed_text(ZelmarFixed value)
{
    // 98304 shows as 1.5. %g keeps six significant digits, so large values lose the end of their
    // fraction.
    return format("%g", value / 65536.0);
}

std::string quoted(const char *s)
{
    if (s == nullptr)
        return "NULL";
    std::string out = "\"";
    for (const char *p = s; *p != '\0'; p++) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        // Compared as unsigned, since a signed char would make the bytes of UTF-8 text negative
        // and escape them. A newline becomes \x0a, which keeps the trace entry on one line.
        if (static_cast<unsigned char>(*p) < 0x20)
            out += format("\\x%02x", static_cast<unsigned char>(*p));
        else
            out += *p;
    }
    return out + "\"";
}

// Kind 0 drops the value; an unknown kind is shown with its number and value instead of being
// hidden.
std::string motion_text(gint32 kind, ZelmarFixed value)
{
    switch (kind) {
    case 0:
        return "-";
    case 1:
        return "abs " + fixed_text(value);
    case 2:
        return "rel " + fixed_text(value);
    case 3:
        return "cont " + fixed_text(value);
    default:
        return format("kind %d %s", kind, fixed_text(value).c_str());
    }
}

std::string move_args(gint32 invoke_type, gint channel, const char *group, const gint32 kinds[3],
                      const ZelmarFixed values[3], ZelmarFixed speed, gint32 cont_arg,
                      const gint32 (&spare)[23])
{
    std::string args =
        format("invoke=%d, channel=%d, group=%s, pan=%s, tilt=%s, zoom=%s, "
               "speed=%s, cont_arg=%d",
               invoke_type, channel, quoted(group).c_str(),
               motion_text(kinds[0], values[0]).c_str(), motion_text(kinds[1], values[1]).c_str(),
               motion_text(kinds[2], values[2]).c_str(), fixed_text(speed).c_str(), cont_arg);
    // Entry i is the word number of spare[i], so both must keep the same order and length:
    // spare[3] = 5 shows as ", w10=5".
    static const int spare_word[] = {4,  6,  7,  10, 11, 14, 15, 17, 18, 19, 20, 21,
                                     22, 23, 24, 25, 26, 27, 28, 30, 31, 33, 34};
    for (size_t i = 0; i < G_N_ELEMENTS(spare); i++) {
        if (spare[i] != 0)
            args += format(", w%d=%d", spare_word[i], spare[i]);
    }
    return args;
}

// The text starts with a space, ready to be appended to other text. The three numbers after
// "moving=" are the pan, tilt and zoom aux fields, in that order.
std::string status_detail(const ZelmarPtzStatus &s)
{
    return format(" pan=%g tilt=%g zoom=%d native_zoom=%g h_fov=%g v_fov=%g moving=%u/%u/%u", s.pan,
                  s.tilt, s.zoom, s.native_zoom, s.h_fov, s.v_fov, s.pan_aux, s.tilt_aux,
                  s.zoom_aux);
}

} // namespace zelmar_sim
