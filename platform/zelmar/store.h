// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The state file: read and written by every process that uses the camera,
// under an advisory lock on a lock file beside it (lock.h), replaced
// atomically (temporary file, rename, fsync) when presets change, so that no
// change and no preset is lost, and followed by the live copy of the rest
// (the clock, user groups, motion and queues) in the lock file (live.h).
#ifndef ZELMAR_SIM_STORE_H
#define ZELMAR_SIM_STORE_H

#include <functional>
#include <string>

#include <glib.h>

#include "config.h"
#include "fd.h"
#include "live.h"
#include "state.h"

namespace zelmar_sim
{

enum class Access { read, write };

// Works on the state at `now`; returns FALSE with an error to discard it.
using StateFn = std::function<gboolean(State &state, gint64 now, GError **error)>;

// The state file of one configuration, with the state of the text last read
// or written, so that presets and groups nobody has changed since are not
// parsed again.
class Store
{
  public:
    Store() = default;
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    void open(const Config &config, const std::string &path);
    const std::string &path() const { return path_; }

    // Locks the state file (shared to read, exclusive to write), reads it (a
    // fresh camera when there is none), drops what processes that are gone
    // left behind (a read that finds some writes too), runs `fn` and, for
    // Access::write when fn succeeds and changed the state, writes the state
    // back: a change of presets replaces the state file, synced to disk
    // before the call returns; every change goes to the live copy in the
    // lock file (live.h), which registrations, motion and queues need not
    // outlive a power cut. The whole call waits for the lock for the
    // configuration's lock_timeout at most, then fails with ERROR_BUSY. A corrupt or unreadable
    // state file fails with ERROR_STATE naming it and is left untouched.
    gboolean with_state(Access access, const StateFn &fn, GError **error);

    // Whether the last with_state() for a change failed because the folder
    // takes no change (read-only, no write permission), rather than for a
    // fault of the state.
    bool folder_refused() const { return folder_refused_; }

    // Registrations made where the folder takes no change: this process's
    // own, which its reads see as groups (so that its queries on behalf of
    // the group answer) and nothing else does; any change on their behalf
    // fails as every change does there. The ids are of their own.
    gboolean add_local_group(const char *name, gint32 priority, gint32 poll_timeout, gint32 flags,
                             gint32 control_timeout, gint32 &id, GError **error);
    // FALSE when `id` is not of such a registration.
    bool remove_local_group(gint32 id);

  private:
    // The state file's text as last read or written: which file, the text's
    // hash and its state.
    struct Base {
        bool known = false;
        FileId id;
        guint64 hash = 0;
        State state;
    };

    // What a call read besides the state: the state file as it is now and
    // whether the live copy applied.
    struct Snapshot {
        FileId follows;
        bool live = false;
        LiveHeader header; // when live
        std::string block; // the motion and queues read, live or of the state file
    };

    // One locked read (and write) of the state, after the cleanup of what
    // processes that are gone left (holders.h). For a read with `gone` set,
    // a cleanup to be made stops it: *gone is set and nothing is done.
    gboolean attempt(Access access, const StateFn &fn, gint64 deadline, GError **error, bool *gone);
    // Opens (or makes) the lock file; leaves it at -1 for a read where the
    // folder takes no lock file.
    gboolean open_lock(bool writing, Fd &lock_file, GError **error);
    gboolean read(int lock_fd, gint64 now, Snapshot &snap, State &state, GError **error);
    // Reads the state file into base_ (a fresh camera when there is none),
    // parsing it unless its text is the one known.
    gboolean load_base(gint64 now, GError **error);
    // Writes `state`, read as `snap` shows, back; base_ holds the presets and
    // groups it was read with.
    gboolean write(int lock_fd, const Snapshot &snap, const State &state, GError **error);
    bool write_live(int lock_fd, const Snapshot &snap, const std::string &block);

    const Config *config_ = nullptr;
    std::string path_;
    std::string dir_;
    Base base_;
    std::vector<Process> named_; // by the state the last call read
    bool folder_refused_ = false;
    std::vector<Group> local_;
    gint32 local_next_ = 0;
    static constexpr gint32 FIRST_LOCAL_ID = G_MAXINT32 - (1 << 20);
};

// The default state file: $XDG_STATE_HOME, else ~/.local/state, then
// zelmar-sim/camera.state for the built-in configuration or
// zelmar-sim/camera-<digest of the configuration's path>.state; with a
// manual clock camera-manual.state or camera-<digest>-manual.state, so that
// a manual clock never takes over a real-time camera.
std::string default_state_path(const char *config_path, bool manual_clock);

} // namespace zelmar_sim

#endif
