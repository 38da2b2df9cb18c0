// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "state_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "error.h"
#include "format.h"
#include "holders.h"
#include "keyfile.h"
#include "numbers.h"

namespace zelmar_sim
{
namespace
{

constexpr gint64 STATE_FORMAT = 1;
constexpr gint64 MAX_PRESET_NUMBER = G_MAXUINT16;

const char *mode_name(Mode mode)
{
    switch (mode) {
    case Mode::target:
        return "target";
    case Mode::continuous:
        return "continuous";
    case Mode::idle:
        break;
    }
    return "idle";
}

// Writes the key-file text directly, in the layout and with the escapes of
// GKeyFile (which reads it back), at a fraction of its cost.
struct Writer {
    std::string text;

    void digits(gint64 v)
    {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        text.append(buffer, end);
    }
    void group(const char *name)
    {
        text += '\n';
        text += '[';
        text += name;
        text += "]\n";
    }
    void group(const char *prefix, gint64 a, gint64 b = -1)
    {
        text += "\n[";
        text += prefix;
        digits(a);
        if (b >= 0) {
            text += ' ';
            digits(b);
        }
        text += "]\n";
    }
    void key(const char *name)
    {
        text += name;
        text += '=';
    }
    void key(const char *prefix, const char *suffix)
    {
        text += prefix;
        text += suffix;
        text += '=';
    }
    void integer(const char *name, gint64 v)
    {
        key(name);
        digits(v);
        text += '\n';
    }
    void double_value(double v)
    {
        gchar buffer[G_ASCII_DTOSTR_BUF_SIZE];
        text += g_ascii_dtostr(buffer, sizeof buffer, v);
        text += '\n';
    }
    void number(const char *name, double v)
    {
        key(name);
        double_value(v);
    }
    // Names hold no control characters; a leading space and backslashes
    // are escaped as GKeyFile escapes them.
    void string(const char *name, const std::string &value)
    {
        key(name);
        for (size_t i = 0; i < value.size(); i++) {
            if (value[i] == ' ' && i == 0)
                text += "\\s";
            else if (value[i] == '\\')
                text += "\\\\";
            else
                text += value[i];
        }
        text += '\n';
    }
    template <typename F>
    void list(const char *name, const std::vector<QueueEntry> &queue, F field)
    {
        key(name);
        for (const QueueEntry &e : queue) {
            digits(field(e));
            text += ';';
        }
        text += '\n';
    }
    void axis(const char *axis, const Axis &a)
    {
        key(axis, "_mode");
        text += mode_name(a.mode);
        text += '\n';
        key(axis, "_origin");
        double_value(a.origin);
        key(axis, "_since");
        digits(a.since);
        text += '\n';
        key(axis, "_target");
        double_value(a.target);
        key(axis, "_velocity");
        double_value(a.velocity);
        if (a.owner.pid != 0) {
            key(axis, "_owner");
            text += process_to_text(a.owner);
            text += '\n';
        }
    }
};

// Reads and checks the values of one group; the first fault is kept and
// every later read fails at once.
class Reader
{
  public:
    Reader(GKeyFile *file, GError **error) : file_(file), error_(error) {}

    bool ok() const { return ok_; }

    void bad(const std::string &group, const char *key, const std::string &what)
    {
        if (!ok_)
            return;
        fail(error_, ERROR_STATE, "group “%s”, key “%s”: %s", group.c_str(), key, what.c_str());
        ok_ = false;
    }

    std::string text(const std::string &group, const char *key)
    {
        std::string value;
        if (ok_ && !key_value(file_, group, key, value))
            bad(group, key, "missing");
        return value;
    }

    bool has(const std::string &group, const char *key) const
    {
        return ok_ && g_key_file_has_key(file_, group.c_str(), key, nullptr);
    }

    // A process "PID:START"; a key that is absent is no process.
    Process process(const std::string &group, const char *key)
    {
        Process p;
        if (!has(group, key))
            return p;
        const std::string t = text(group, key);
        if (ok_ && !process_from_text(t, p))
            bad(group, key, format("“%s” is not PID:START", t.c_str()));
        return p;
    }

    gint64 integer(const std::string &group, const char *key, gint64 min, gint64 max)
    {
        const std::string t = text(group, key);
        gint64 v = 0;
        if (ok_ && (!parse_int(t, v) || v < min || v > max))
            bad(group, key,
                format("“%s” is not a whole number from %" G_GINT64_FORMAT " to %" G_GINT64_FORMAT,
                       t.c_str(), min, max));
        return v;
    }

    double number(const std::string &group, const char *key)
    {
        const std::string t = text(group, key);
        double v = 0;
        if (ok_ && (!parse_double(t, v) || std::fabs(v) > MAX_MAGNITUDE))
            bad(group, key, format("“%s” is not a number of a camera position", t.c_str()));
        return v;
    }

    std::string name(const std::string &group, const char *key, gsize max, bool allow_empty)
    {
        if (!ok_)
            return {};
        g_autofree gchar *raw = g_key_file_get_string(file_, group.c_str(), key, nullptr);
        if (raw == nullptr) {
            bad(group, key, "missing or not a string");
            return {};
        }
        std::string value(raw);
        if (!valid_name(value.c_str(), max, allow_empty))
            bad(group, key, "not a valid name");
        return value;
    }

    std::vector<std::string> list(const std::string &group, const char *key)
    {
        std::vector<std::string> out;
        const std::string t = text(group, key);
        if (!ok_ || t.empty())
            return out;
        g_auto(GStrv) parts = g_strsplit(t.c_str(), ";", -1);
        for (int i = 0; parts[i] != nullptr; i++) {
            if (parts[i][0] != '\0' || parts[i + 1] != nullptr)
                out.emplace_back(parts[i]);
        }
        return out;
    }

    Axis axis(const std::string &group, const char *axis_name)
    {
        const std::string p(axis_name);
        Axis a;
        const std::string mode = text(group, (p + "_mode").c_str());
        if (mode == "idle")
            a.mode = Mode::idle;
        else if (mode == "target")
            a.mode = Mode::target;
        else if (mode == "continuous")
            a.mode = Mode::continuous;
        else
            bad(group, (p + "_mode").c_str(), format("unknown mode “%s”", mode.c_str()));
        a.origin = number(group, (p + "_origin").c_str());
        a.since = integer(group, (p + "_since").c_str(), 0, MAX_TIME);
        a.target = number(group, (p + "_target").c_str());
        a.velocity = number(group, (p + "_velocity").c_str());
        if (ok_ && a.mode == Mode::target && a.velocity <= 0)
            bad(group, (p + "_velocity").c_str(), "a move toward a target needs a speed above 0");
        a.owner = process(group, (p + "_owner").c_str());
        return a;
    }

    // Every key of the group must be one of `keys`.
    void only(const std::string &group, const std::set<std::string> &keys)
    {
        if (!ok_)
            return;
        const std::string unknown = unknown_key(file_, group, keys);
        if (!unknown.empty())
            bad(group, unknown.c_str(), "unknown key");
    }

  private:
    GKeyFile *file_;
    GError **error_;
    bool ok_ = true;
};

// The keys of a [channel N] group.
const std::set<std::string> &channel_keys()
{
    static const std::set<std::string> keys = [] {
        std::set<std::string> all{"granted", "queue", "queue_joined", "queue_polled"};
        for (const char *axis : {"pan", "tilt", "zoom"}) {
            for (const char *field :
                 {"_mode", "_origin", "_since", "_target", "_velocity", "_owner"})
                all.insert(std::string(axis) + field);
        }
        return all;
    }();
    return keys;
}

// Splits "prefix N" or "prefix N M" group names; false for anything else.
bool parse_group_name(const char *group, const char *prefix, int parts, gint64 out[2])
{
    if (!g_str_has_prefix(group, prefix))
        return false;
    g_auto(GStrv) words = g_strsplit(group + std::strlen(prefix), " ", -1);
    bool ok = g_strv_length(words) == static_cast<guint>(parts);
    for (int i = 0; ok && i < parts; i++) {
        ok = words[i][0] != '\0' && words[i][0] != '+' && words[i][0] != '-' &&
             std::strlen(words[i]) <= 10 && parse_int(words[i], out[i]) &&
             g_ascii_isdigit(words[i][0]) && !(words[i][0] == '0' && words[i][1] != '\0');
    }
    return ok;
}

bool read_queue(Reader &r, const std::string &g, const State &state, ChannelState &channel)
{
    const auto ids = r.list(g, "queue");
    const auto joined = r.list(g, "queue_joined");
    const auto polled = r.list(g, "queue_polled");
    if (!r.ok())
        return false;
    if (joined.size() != ids.size() || polled.size() != ids.size()) {
        r.bad(g, "queue", "the queue lists differ in length");
        return false;
    }
    std::set<gint32> seen;
    for (size_t i = 0; i < ids.size(); i++) {
        gint64 id = 0, j = 0, p = 0;
        if (!parse_int(ids[i], id) || !parse_int(joined[i], j) || !parse_int(polled[i], p) ||
            j < 0 || p < 0 || j > MAX_TIME || p > MAX_TIME) {
            r.bad(g, "queue", "an entry is not a number in range");
            return false;
        }
        const bool known = std::any_of(state.groups.begin(), state.groups.end(),
                                       [&](const Group &grp) { return grp.id == id; });
        if (!known || !seen.insert(static_cast<gint32>(id)).second) {
            r.bad(g, "queue", format("group %" G_GINT64_FORMAT " is unknown or queued twice", id));
            return false;
        }
        channel.queue.push_back(QueueEntry{static_cast<gint32>(id), j, p});
    }
    channel.granted = r.integer(g, "granted", 0, MAX_TIME);
    return r.ok();
}

bool read_group(Reader &r, const char *name, gint64 id, State &state)
{
    const std::string g(name);
    r.only(g, {"name", "priority", "poll_timeout", "flags", "control_timeout", "users", "holders"});
    Group group;
    group.id = static_cast<gint32>(id);
    group.name = r.name(g, "name", MAX_NAME, true);
    group.priority = static_cast<gint32>(r.integer(g, "priority", G_MININT32, G_MAXINT32));
    group.poll_timeout = static_cast<gint32>(r.integer(g, "poll_timeout", G_MININT32, G_MAXINT32));
    group.flags = static_cast<gint32>(r.integer(g, "flags", G_MININT32, G_MAXINT32));
    group.control_timeout =
        static_cast<gint32>(r.integer(g, "control_timeout", G_MININT32, G_MAXINT32));
    group.users = static_cast<gint32>(r.integer(g, "users", 1, G_MAXINT32));
    // State files of before name no holders.
    if (r.has(g, "holders")) {
        for (const std::string &entry : r.list(g, "holders")) {
            Process p;
            if (!process_from_text(entry, p)) {
                r.bad(g, "holders", format("“%s” is not PID:START", entry.c_str()));
                return false;
            }
            group.holders.push_back(p);
        }
    }
    if (!r.ok())
        return false;
    const std::string fault = group_fault(group, state);
    if (!fault.empty()) {
        r.bad(g, "name", fault);
        return false;
    }
    state.groups.push_back(std::move(group));
    return true;
}

bool read_preset(Reader &r, const char *name, gint64 channel, gint64 number, State &state)
{
    const std::string g(name);
    r.only(g, {"name", "pan", "tilt", "zoom"});
    Preset p;
    p.number = static_cast<gint32>(number);
    p.name = r.name(g, "name", 63, false);
    p.pan = r.number(g, "pan");
    p.tilt = r.number(g, "tilt");
    p.zoom = r.number(g, "zoom");
    if (!r.ok())
        return false;
    auto &presets = state.channels[static_cast<size_t>(channel - 1)].presets;
    for (const Preset &other : presets) {
        if (other.name == p.name || other.number == p.number) {
            r.bad(g, "name", "two presets of the same number or name");
            return false;
        }
    }
    if (presets.size() >= static_cast<size_t>(MAX_PRESETS)) {
        r.bad(g, "name", "too many presets");
        return false;
    }
    presets.push_back(std::move(p));
    return true;
}

} // namespace

std::string state_to_text(const State &state)
{
    Writer w;
    w.text = "# State of the virtual PTZ camera. Every change is written under a lock and\n"
             "# atomically; do not edit this file while a camera user runs.\n";
    w.group("camera");
    w.integer("format", STATE_FORMAT);
    w.integer("channels", static_cast<gint64>(state.channels.size()));
    w.integer("next_group_id", state.next_group_id);
    if (state.clock.manual) {
        w.key("clock");
        w.text += "manual\n";
        w.integer("time", state.clock.time);
    }
    for (const Group &group : state.groups) {
        w.group("group ", group.id);
        w.string("name", group.name);
        w.integer("priority", group.priority);
        w.integer("poll_timeout", group.poll_timeout);
        w.integer("flags", group.flags);
        w.integer("control_timeout", group.control_timeout);
        w.integer("users", group.users);
        w.key("holders");
        for (const Process &p : group.holders) {
            w.text += process_to_text(p);
            w.text += ';';
        }
        w.text += '\n';
    }
    for (size_t i = 0; i < state.channels.size(); i++) {
        const ChannelState &c = state.channels[i];
        const gint64 channel = static_cast<gint64>(i + 1);
        w.group("channel ", channel);
        w.axis("pan", c.pan);
        w.axis("tilt", c.tilt);
        w.axis("zoom", c.zoom);
        w.list("queue", c.queue, [](const QueueEntry &e) -> gint64 { return e.group_id; });
        w.list("queue_joined", c.queue, [](const QueueEntry &e) { return e.joined; });
        w.list("queue_polled", c.queue, [](const QueueEntry &e) { return e.last_poll; });
        w.integer("granted", c.granted);
        for (const Preset &p : c.presets) {
            w.group("preset ", channel, p.number);
            w.string("name", p.name);
            w.number("pan", p.pan);
            w.number("tilt", p.tilt);
            w.number("zoom", p.zoom);
        }
    }
    return std::move(w.text);
}

gboolean state_from_text(const char *text, gsize length, const Config &config, State &out,
                         GError **error)
{
    g_autoptr(GKeyFile) f = g_key_file_new();
    if (!load_key_file(f, text, length, error))
        return FALSE;

    Reader r(f, error);
    State state;
    r.only("camera", {"format", "channels", "next_group_id", "clock", "time"});
    const gint64 version = r.integer("camera", "format", 0, G_MAXINT32);
    if (r.ok() && version != STATE_FORMAT)
        r.bad("camera", "format", format("format %" G_GINT64_FORMAT " is not known", version));
    const gint64 channels = r.integer("camera", "channels", 1, MAX_CHANNELS);
    if (r.ok() && channels != static_cast<gint64>(config.channels.size()))
        r.bad("camera", "channels",
              format("the state is of a camera with %" G_GINT64_FORMAT
                     " channels, but %s has %zu; use another ZELMAR_SIM_STATE",
                     channels, config.source.c_str(), config.channels.size()));
    state.next_group_id = static_cast<gint32>(r.integer("camera", "next_group_id", 0, G_MAXINT32));
    // A camera with a manual clock says so; without the key it is real.
    if (r.has("camera", "clock")) {
        const std::string clock = r.text("camera", "clock");
        if (clock == "manual")
            state.clock.manual = true;
        else if (clock != "real")
            r.bad("camera", "clock", format("“%s” is not real or manual", clock.c_str()));
    }
    if (r.has("camera", "time"))
        state.clock.time = r.integer("camera", "time", 0, MAX_TIME);
    state.channels.resize(config.channels.size());

    // Groups first: the queues refer to them.
    g_auto(GStrv) groups = g_key_file_get_groups(f, nullptr);
    std::set<gint64> channels_seen;
    for (int pass = 0; pass < 2 && r.ok(); pass++) {
        for (int i = 0; r.ok() && groups[i] != nullptr; i++) {
            const char *name = groups[i];
            gint64 n[2] = {0, 0};
            if (std::strcmp(name, "camera") == 0)
                continue;
            if (parse_group_name(name, "group ", 1, n)) {
                if (pass == 1)
                    continue;
                read_group(r, name, n[0], state);
            } else if (parse_group_name(name, "channel ", 1, n)) {
                if (pass == 0)
                    continue;
                if (n[0] < 1 || n[0] > channels) {
                    r.bad(name, "pan_mode", "no such channel");
                    continue;
                }
                channels_seen.insert(n[0]);
                ChannelState &c = state.channels[static_cast<size_t>(n[0] - 1)];
                r.only(name, channel_keys());
                c.pan = r.axis(name, "pan");
                c.tilt = r.axis(name, "tilt");
                c.zoom = r.axis(name, "zoom");
                read_queue(r, name, state, c);
            } else if (parse_group_name(name, "preset ", 2, n)) {
                if (pass == 0)
                    continue;
                if (n[0] < 1 || n[0] > channels || n[1] < 1 || n[1] > MAX_PRESET_NUMBER)
                    r.bad(name, "name", "no such channel or preset number");
                else
                    read_preset(r, name, n[0], n[1], state);
            } else {
                r.bad(name, "-", "unknown group");
            }
        }
    }
    if (r.ok() && channels_seen.size() != static_cast<size_t>(channels))
        r.bad("camera", "channels", "a [channel N] group is missing");
    if (!r.ok())
        return FALSE;
    for (ChannelState &c : state.channels) {
        std::sort(c.presets.begin(), c.presets.end(),
                  [](const Preset &a, const Preset &b) { return a.number < b.number; });
    }
    out = std::move(state);
    return TRUE;
}

} // namespace zelmar_sim
