// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "queue.h"

#include <algorithm>
#include <cmath>

#include "error.h"
#include "holders.h"

namespace zelmar_sim
{
namespace
{

// Keeps user groups and works out who controls a channel from stored times alone; no timer runs
// here. Deadlines are computed from when a group joined, last polled or was granted control, and
// expire_queue takes overdue groups out when it is called. queue_request does that itself before
// it answers, whereas check_control only looks at the front of the queue. Queues name groups by id
// and the groups live in State, so a lookup by id may find none, which counts as having no
// timeout.
constexpr gint64 NEVER = G_MAXINT64;

const Group *group_by_id(const State &state, gint32 id)
{
    for (const Group &g : state.groups) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

// The moment `seconds` camera seconds after `from`.
gint64 after(gint64 from, gint32 seconds, double time_scale)
{
    // Camera time runs time_scale times as fast as the stored clock: 10 camera seconds at scale 2
    // are 5,000,000 microseconds. Rounding up keeps a deadline from falling early, and the bound
    // below keeps the cast within gint64.
    const double us = std::ceil(static_cast<double>(seconds) * G_USEC_PER_SEC / time_scale);
    if (us >= 4e18)
        return NEVER;
    // Saturates: a time read from the state file may lie anywhere in range.
    const gint64 delta = static_cast<gint64>(us);
    if (from > G_MAXINT64 - delta)
        return NEVER;
    return from + delta;
}

// Each entry has its own poll deadline, the holder's included, counted from its last ask or poll.
gint64 poll_deadline(const State &state, const QueueEntry &e, double time_scale)
{
    const Group *g = group_by_id(state, e.group_id);
    if (g == nullptr || g->poll_timeout <= 0)
        return NEVER;
    return after(e.last_poll, g->poll_timeout, time_scale);
}

// When the holder must give up control to a waiting group.
gint64 control_deadline(const State &state, const ChannelState &c, double time_scale)
{
    if (c.queue.size() < 2)
        return NEVER;
    const Group *holder = group_by_id(state, c.queue[0].group_id);
    if (holder == nullptr || holder->control_timeout <= 0)
        return NEVER;
    // The holder's limit counts only while somebody waits, so it starts at the later of the grant
    // and the earliest waiter's arrival. Granted at 10 s, with a waiter since 25 s and a limit of
    // 20 s at scale 1, the holder must leave at 45 s.
    gint64 waiting = NEVER;
    for (size_t i = 1; i < c.queue.size(); i++)
        waiting = MIN(waiting, c.queue[i].joined);
    return after(MAX(c.granted, waiting), holder->control_timeout, time_scale);
}

// Removing the front entry hands control to the next one, whose control time starts at `when`. An
// emptied queue keeps the old grant time, which the next group to ask overwrites.
void leave(ChannelState &c, size_t index, gint64 when)
{
    c.queue.erase(c.queue.begin() + static_cast<std::ptrdiff_t>(index));
    if (index == 0 && !c.queue.empty())
        c.granted = when;
}

// Rounds up, so 2.1 becomes 3 and a time not yet over is never reported as 0. The clamp comes
// before the cast because a larger double would not fit a gint32.
gint32 whole_seconds(double s)
{
    return static_cast<gint32>(CLAMP(std::ceil(s), 0.0, static_cast<double>(G_MAXINT32)));
}

QueueAnswer answer_for(const State &state, const ChannelState &c, gint32 id, gint64 now,
                       double time_scale)
{
    QueueAnswer a;
    const auto it = std::find_if(c.queue.begin(), c.queue.end(),
                                 [&](const QueueEntry &e) { return e.group_id == id; });
    if (it == c.queue.end())
        return a;
    const size_t index = static_cast<size_t>(it - c.queue.begin());
    a.queue_pos = static_cast<gint32>(index + 1);

    const gint64 poll = poll_deadline(state, *it, time_scale);
    a.poll_time = poll == NEVER ? -1 : whole_seconds(camera_seconds(now, poll, time_scale));

    if (index == 0) {
        a.time_to_pos_one = 0;
        return a;
    }
    const gint64 control = control_deadline(state, c, time_scale);
    if (control == NEVER)
        return a;
    // Assumes everyone ahead uses their full limit: with 12 s left for the holder and one waiter
    // ahead limited to 30 s, the third in line gets 42. One group ahead without a limit leaves the
    // answer at -1.
    double total = camera_seconds(now, control, time_scale);
    for (size_t j = 1; j < index; j++) {
        const Group *g = group_by_id(state, c.queue[j].group_id);
        if (g == nullptr || g->control_timeout <= 0)
            return a;
        total += g->control_timeout;
    }
    a.time_to_pos_one = whole_seconds(total);
    return a;
}

} // namespace

gboolean add_group(State &state, const char *name, gint32 priority, gint32 poll_timeout,
                   gint32 flags, gint32 control_timeout, const Process &holder, gint32 &id,
                   GError **error)
{
    if (name == nullptr || !valid_name(name, MAX_NAME, true)) {
        fail(error, ERROR_INVALID,
             "the user group name is missing, not UTF-8, holds control characters or is "
             "longer than %zu bytes",
             MAX_NAME);
        return FALSE;
    }
    // A known name returns the existing id and ignores the priority, timeouts and flags passed in;
    // the first addition decides them. At G_MAXINT32 users neither the count nor the holders grow,
    // but the call still succeeds.
    for (Group &g : state.groups) {
        if (g.name == name) {
            if (g.users < G_MAXINT32) {
                g.users++;
                if (holder.pid != 0)
                    g.holders.push_back(holder);
            }
            id = g.id;
            return TRUE;
        }
    }
    // Checking the id here keeps the increment below from overflowing. Ids only rise, so a new
    // group does not take over the id of a removed one.
    if (state.groups.size() >= static_cast<size_t>(MAX_GROUPS) ||
        state.next_group_id == G_MAXINT32) {
        fail(error, ERROR_FULL, "the camera has no room for another user group (%d at most)",
             MAX_GROUPS);
        return FALSE;
    }
    Group g;
    g.id = state.next_group_id++;
    g.name = name;
    g.priority = priority;
    g.poll_timeout = poll_timeout;
    g.flags = flags;
    g.control_timeout = control_timeout;
    if (holder.pid != 0)
        g.holders.push_back(holder);
    state.groups.push_back(g);
    id = g.id;
    return TRUE;
}

gboolean remove_group(State &state, gint32 id, gint64 now, const Process &holder, GError **error)
{
    const auto it = std::find_if(state.groups.begin(), state.groups.end(),
                                 [&](const Group &g) { return g.id == id; });
    if (it == state.groups.end()) {
        fail(error, ERROR_NOT_FOUND, "there is no user group with id %d", id);
        return FALSE;
    }
    // The holder's own registration, else one of a holder not known, else
    // the oldest.
    auto &holders = it->holders;
    // There may be more users than known holders. With 3 users and 2 holders, a caller not listed
    // takes away the unknown registration and both holders stay; with 2 and 2, the oldest holder
    // goes, so that holders never outnumber users.
    const auto own = std::find(holders.begin(), holders.end(), holder);
    if (own != holders.end())
        holders.erase(own);
    else if (!holders.empty() && static_cast<size_t>(it->users) <= holders.size())
        holders.erase(holders.begin());
    // Decided before the erase, which invalidates both the iterator and the `holders` reference.
    const bool last = --it->users == 0;
    if (last)
        state.groups.erase(it);
    release_motions(state, holder);
    if (!last)
        return TRUE;
    for (ChannelState &c : state.channels) {
        // A group stands at most once in a queue, so the search stops at the first match, before
        // the shifted indexes matter.
        for (size_t i = 0; i < c.queue.size(); i++) {
            if (c.queue[i].group_id == id) {
                leave(c, i, now);
                break;
            }
        }
    }
    return TRUE;
}

// The result points into state.groups and holds only until that vector changes. An empty name is
// looked up like any other, since add_group accepts it.
const Group *find_group(const State &state, const char *name, GError **error)
{
    if (name == nullptr) {
        fail(error, ERROR_INVALID, "the user group name is missing");
        return nullptr;
    }
    for (const Group &g : state.groups) {
        if (g.name == name)
            return &g;
    }
    fail(error, ERROR_NOT_FOUND,
         "there is no user group named “%s” (zelmar_add_user_group adds one)", name);
    return nullptr;
}

// Takes out one group per round, because each departure can give another group control and so move
// the deadlines. It leaves at its own deadline, not at `now`. Say all limits are 20 s, polling has
// no limit, control was granted at 0 and waiters joined at 5 and 6: the holder leaves at 25, the
// second at 45, and at 50 the third has held control since 45.
void expire_queue(const State &state, ChannelState &c, gint64 now, double time_scale)
{
    for (;;) {
        gint64 first = control_deadline(state, c, time_scale);
        size_t index = 0;
        for (size_t i = 0; i < c.queue.size(); i++) {
            const gint64 t = poll_deadline(state, c.queue[i], time_scale);
            // On a tie the control deadline wins, then the entry nearer the front.
            if (t < first) {
                first = t;
                index = i;
            }
        }
        if (first == NEVER || first > now)
            return;
        leave(c, index, first);
    }
}

gboolean queue_request(const State &state, ChannelState &c, gint channel_number, const Group &group,
                       gint32 request, gint64 now, double time_scale, QueueAnswer &answer,
                       GError **error)
{
    expire_queue(state, c, now, time_scale);
    // Looked up only after expiry, which may erase entries and invalidate iterators. A group that
    // has just timed out therefore counts as not queued.
    auto it = std::find_if(c.queue.begin(), c.queue.end(),
                           [&](const QueueEntry &e) { return e.group_id == group.id; });
    const bool queued = it != c.queue.end();
    switch (request) {
    case QUEUE_ASK:
        // Asking again keeps the place and the joining time; it only renews the poll.
        if (queued) {
            it->last_poll = now;
            break;
        }
        if (c.queue.empty()) {
            c.granted = now;
            c.queue.push_back(QueueEntry{group.id, now, now});
            break;
        }
        {
            // Behind the holder and every waiter of at least the same priority.
            size_t at = c.queue.size();
            // Stops at index 1, so even a higher priority cannot displace the holder. With
            // priorities 1, 5, 3 in the queue, a newcomer of 4 passes the 3 and lands behind the
            // 5; a newcomer of 3 goes last.
            while (at > 1) {
                const Group *ahead = group_by_id(state, c.queue[at - 1].group_id);
                if (ahead != nullptr && ahead->priority >= group.priority)
                    break;
                at--;
            }
            c.queue.insert(c.queue.begin() + static_cast<std::ptrdiff_t>(at),
                           QueueEntry{group.id, now, now});
        }
        break;
    // Dropping out while not queued succeeds, and the answer reports position 0.
    case QUEUE_DROP:
        if (queued)
            leave(c, static_cast<size_t>(it - c.queue.begin()), now);
        break;
    case QUEUE_QUERY:
        break;
    case QUEUE_POLL:
        if (!queued) {
            fail(error, ERROR_NOT_FOUND,
                 "user group “%s” is not in the control queue of channel %d (it may have timed "
                 "out; ask for control again)",
                 group.name.c_str(), channel_number);
            return FALSE;
        }
        it->last_poll = now;
        break;
    default:
        fail(error, ERROR_INVALID, "unknown control queue request %d (0 to 3)", request);
        return FALSE;
    }
    answer = answer_for(state, c, group.id, now, time_scale);
    return TRUE;
}

// With an empty queue every group may act. This changes nothing, so a holder past its deadline
// still blocks others until expire_queue has removed it.
gboolean check_control(const State &state, const ChannelState &c, gint channel_number,
                       const Group &group, GError **error)
{
    if (c.queue.empty() || c.queue[0].group_id == group.id)
        return TRUE;
    const Group *holder = group_by_id(state, c.queue[0].group_id);
    fail(error, ERROR_CONTROLLED,
         "channel %d is controlled by user group “%s”; user group “%s” must ask for control and "
         "wait for its turn",
         channel_number, holder != nullptr ? holder->name.c_str() : "?", group.name.c_str());
    return FALSE;
}

} // namespace zelmar_sim
