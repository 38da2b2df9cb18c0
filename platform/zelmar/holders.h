// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Which process holds each user-group registration, and the cleanup after a
// process that ended without removing its registrations (killed, crashed):
// its registrations are dropped, with what the removal of each implies (the
// last one of a group takes the group out of every queue), and the
// continuous motions it began are stopped where they are.
#ifndef ZELMAR_SIM_HOLDERS_H
#define ZELMAR_SIM_HOLDERS_H

#include <string>
#include <vector>

#include <glib.h>

namespace zelmar_sim
{

struct Config;
struct State;

// A process: its pid and its start time (clock ticks after boot, as
// /proc/PID/stat gives it), so that a pid that the system hands to another
// process later is not taken for it. A pid of 0: no process, or not known.
struct Process {
    gint32 pid = 0;
    guint64 start = 0;

    bool operator==(const Process &) const = default;
};

// This process (its pid is looked at afresh, so that a child after fork() is
// itself); a pid of 0 when its start time cannot be read.
Process self_process();

// Whether a process is known to have ended: no process has its pid, or the
// one that has it started at another time (or is a zombie).
bool process_gone(const Process &p);

// Whether `p` holds a registration of any group.
bool holds_registration(const State &state, const Process &p);

// The continuous motions of a process that holds no registration any more
// (it removed its last one) are its no longer: they run on.
void release_motions(State &state, const Process &p);

// The processes a state names: the holders of registrations and the owners
// of continuous motions.
std::vector<Process> named_processes(const State &state);

// Drops the registrations of every process that is gone and stops the
// continuous motions they began, at `now`; the processes in `alive` were
// found alive since the call began and are not looked at again. True when
// anything changed.
bool drop_gone(State &state, const Config &config, gint64 now, const std::vector<Process> &alive);

// The "PID:START" text of a process, and back (FALSE for anything else).
std::string process_to_text(const Process &p);
bool process_from_text(const std::string &text, Process &out);

} // namespace zelmar_sim

#endif
