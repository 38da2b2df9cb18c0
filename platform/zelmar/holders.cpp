// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "holders.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "format.h"
#include "numbers.h"
#include "fd.h"
#include "config.h"
#include "queue.h"
#include "state.h"

namespace zelmar_sim
{
namespace
{

// The start time and the state letter of a process, from /proc/PID/stat;
// FALSE when it cannot be read (errno ENOENT: there is no such process).
// Opened relative to a descriptor of /proc, so that every process, this one
// included, is read from the kernel alike: an emulator (qemu-user) answers a
// process's own "/proc/PID/stat" path with a start time of its own making.
bool read_stat(gint32 pid, guint64 &start, char &state)
{
    const Fd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.fd < 0)
        return false;
    char path[32];
    g_snprintf(path, sizeof path, "%d/stat", pid);
    const Fd file(openat(proc.fd, path, O_RDONLY | O_CLOEXEC));
    if (file.fd < 0)
        return false;
    char buffer[1024];
    const ssize_t n = read(file.fd, buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // The command name (field 2) is in parentheses and may hold anything.
    const char *p = std::strrchr(buffer, ')');
    if (p == nullptr || p[1] != ' ')
        return false;
    p += 2;
    state = *p;
    // Field 22 is the start time; `p` is at field 3.
    for (int field = 3; field < 22; field++) {
        p = std::strchr(p, ' ');
        if (p == nullptr)
            return false;
        p++;
    }
    const auto parsed = std::from_chars(p, buffer + n, start);
    return parsed.ec == std::errc();
}

} // namespace

Process self_process()
{
    static Process self;
    const gint32 pid = static_cast<gint32>(getpid());
    guint64 start = 0;
    char state = 0;
    if (self.pid != pid && read_stat(pid, start, state))
        self = Process{pid, start};
    return self.pid == pid ? self : Process{};
}

bool process_gone(const Process &p)
{
    // Processes found alive, not looked up in /proc again for a second: a
    // pid is not handed on that fast.
    struct Seen {
        Process p;
        gint64 until;
    };
    static std::vector<Seen> seen;
    if (p.pid <= 0 || p == self_process())
        return false;
    if (kill(p.pid, 0) != 0 && errno == ESRCH)
        return true;
    const gint64 now = g_get_monotonic_time();
    auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.p == p; });
    if (it != seen.end() && it->until > now)
        return false;
    guint64 start = 0;
    char state = 0;
    if (!read_stat(p.pid, start, state))
        return errno == ENOENT;
    if (start != p.start || state == 'Z' || state == 'X')
        return true;
    std::erase_if(seen, [&](const Seen &s) { return s.until <= now; });
    seen.push_back(Seen{p, now + G_USEC_PER_SEC});
    return false;
}

bool holds_registration(const State &state, const Process &p)
{
    if (p.pid == 0)
        return false;
    for (const Group &g : state.groups) {
        if (std::find(g.holders.begin(), g.holders.end(), p) != g.holders.end())
            return true;
    }
    return false;
}

void release_motions(State &state, const Process &p)
{
    if (p.pid == 0 || holds_registration(state, p))
        return;
    for (ChannelState &c : state.channels) {
        for (Axis *a : {&c.pan, &c.tilt, &c.zoom}) {
            if (a->owner == p)
                a->owner = Process{};
        }
    }
}

std::vector<Process> named_processes(const State &state)
{
    std::vector<Process> named;
    const auto add = [&](const Process &p) {
        if (p.pid != 0 && std::find(named.begin(), named.end(), p) == named.end())
            named.push_back(p);
    };
    for (const Group &g : state.groups)
        std::for_each(g.holders.begin(), g.holders.end(), add);
    for (const ChannelState &c : state.channels) {
        for (const Axis *a : {&c.pan, &c.tilt, &c.zoom})
            add(a->owner);
    }
    return named;
}

bool drop_gone(State &state, const Config &config, gint64 now, const std::vector<Process> &alive)
{
    const auto gone = [&](const Process &p) {
        return std::find(alive.begin(), alive.end(), p) == alive.end() && process_gone(p);
    };
    bool changed = false;
    for (size_t i = 0; i < state.groups.size();) {
        Group &g = state.groups[i];
        const auto dead = std::remove_if(g.holders.begin(), g.holders.end(), gone);
        const gint32 dropped = static_cast<gint32>(g.holders.end() - dead);
        g.holders.erase(dead, g.holders.end());
        changed = changed || dropped > 0;
        if (dropped == 0 || (g.users -= dropped) > 0) {
            i++;
            continue;
        }
        // As at the last removal: out of every queue, and gone.
        g.users = 1;
        remove_group(state, g.id, now, Process{}, nullptr);
    }
    for (size_t i = 0; i < state.channels.size(); i++) {
        ChannelState &c = state.channels[i];
        const ChannelConfig &cc = config.channels[i];
        const Limits limits[] = {pan_limits(cc), tilt_limits(cc), zoom_limits(cc)};
        Axis *axes[] = {&c.pan, &c.tilt, &c.zoom};
        for (int a = 0; a < 3; a++) {
            if (axes[a]->mode == Mode::continuous && gone(axes[a]->owner)) {
                axis_stop(*axes[a], limits[a], now, config.time_scale);
                changed = true;
            }
        }
    }
    return changed;
}

std::string process_to_text(const Process &p)
{
    return format("%d:%" G_GUINT64_FORMAT, p.pid, p.start);
}

bool process_from_text(const std::string &text, Process &out)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    gint64 pid = 0, start = 0;
    if (!parse_int(text.substr(0, colon), pid) || !parse_int(text.substr(colon + 1), start) ||
        pid < 1 || pid > G_MAXINT32 || start < 0)
        return false;
    out = Process{static_cast<gint32>(pid), static_cast<guint64>(start)};
    return true;
}

} // namespace zelmar_sim
