// The state file: read and written by every process that uses the camera,
// under an advisory lock on a lock file beside it, and replaced atomically
// (temporary file, rename; fsync when presets or groups change) so that no
// change and no preset is lost.
#ifndef ZELMAR_SIM_STORE_H
#define ZELMAR_SIM_STORE_H

#include <functional>
#include <string>

#include <glib.h>

#include "config.h"
#include "live.h"
#include "state.h"

namespace zelmar_sim
{

enum class Access { read, write };

// Works on the state at `now`; returns FALSE with an error to discard it.
using StateFn = std::function<gboolean(State &state, gint64 now, GError **error)>;

// The state file of one configuration, with the last text read or written
// and its state, so that a file nobody has changed since is not parsed again.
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
    // left behind (a read that finds some writes too), runs `fn` and, for Access::write when
    // fn succeeds and changed the state, writes the state back: a change of
    // presets or user groups replaces the state file, synced to disk before
    // the call returns; every change goes to the live copy in the lock file
    // (live.h), which motion and queues need not outlive a power cut. A
    // corrupt or unreadable state file fails with ERROR_STATE naming it and
    // is left untouched.
    gboolean with_state(Access access, const StateFn &fn, GError **error);

  private:
    // What a call read: the text, from the lock file's live copy or from the
    // state file, and its state.
    struct Snapshot {
        bool live = false;
        LiveHeader header; // when live
        FileId follows;    // the state file as it is now
        std::string text;
        State state;
    };

    // One locked read (and write) of the state, after the cleanup of what
    // processes that are gone left (holders.h). For a read with `gone` set,
    // a cleanup to be made stops it: *gone is set and nothing is done.
    gboolean attempt(Access access, const StateFn &fn, GError **error, bool *gone);
    gboolean read(int lock_fd, gint64 now, Snapshot &snap, GError **error);
    gboolean write_live(int lock_fd, const Snapshot &snap, const std::string &text,
                        const FileId &follows, GError **error);
    // The state of a text, parsed unless it is the one remembered.
    bool parse(const std::string &text, State &out, GError **error);
    void remember(const std::string &text, const State &state);

    const Config *config_ = nullptr;
    std::string path_;
    std::string dir_;
    bool cached_ = false;
    std::string text_; // the file's text as last read or written
    State state_;      // and its state
};

// The default state file: $XDG_STATE_HOME, else ~/.local/state, then
// zelmar-sim/camera.state for the built-in configuration or
// zelmar-sim/camera-<digest of the configuration's path>.state.
std::string default_state_path(const char *config_path);

} // namespace zelmar_sim

#endif
