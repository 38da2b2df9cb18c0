// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "store.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>

#include "error.h"
#include "fd.h"
#include "lock.h"
#include "queue.h"
#include "state_text.h"
#include "holders.h"
#include "live.h"

namespace zelmar_sim
{
namespace
{

constexpr gsize MAX_STATE_SIZE = 16 << 20;

std::string dir_of(const std::string &path)
{
    g_autofree gchar *dir = g_path_get_dirname(path.c_str());
    return dir;
}

// Microseconds of wall-clock time, through this build's own 64-bit time_t (a
// 32-bit GLib may have a 32-bit one, which ends in 2038).
gint64 real_time_us()
{
    struct timespec now {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<gint64>(now.tv_sec) * G_USEC_PER_SEC + now.tv_nsec / 1000;
}

// The live block in the lock file when it follows the state file `follows`.
// One read takes the header and, but for a large state, the block after it.
LiveRead read_live(int fd, const FileId &follows, LiveHeader &header, std::string &block,
                   int &version)
{
    std::string bytes;
    if (!pread_all(fd, bytes, 4096, 0))
        return LiveRead::none;
    const LiveRead found = decode_live_header(bytes.data(), bytes.size(), header, version);
    if (found != LiveRead::ok)
        return found;
    if (header.follows != follows || header.length > MAX_STATE_SIZE)
        return LiveRead::none;
    if (header.offset + header.length <= bytes.size())
        block.assign(bytes, header.offset, header.length);
    else if (!pread_all(fd, block, header.length, header.offset) || block.size() != header.length)
        return LiveRead::none;
    return live_hash(block.data(), block.size()) == header.block_hash ? LiveRead::ok
                                                                      : LiveRead::none;
}

constexpr FileKind STATE_FILE{"the state file", MAX_STATE_SIZE, ERROR_STATE, false};

// Whether a change must be synced to disk: it touches presets.
bool durable_change(const State &before, const State &after)
{
    for (size_t i = 0; i < before.channels.size(); i++) {
        if (before.channels[i].presets != after.channels[i].presets)
            return true;
    }
    return false;
}

// Writers hold the exclusive lock, so one temporary name serves them all; a
// file of that name is what a writer killed before its rename left behind.
std::string temp_path(const std::string &path, const std::string &dir)
{
    g_autofree gchar *base = g_path_get_basename(path.c_str());
    return dir + "/." + base + ".tmp";
}

int create_temp(const std::string &temp)
{
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = open(temp.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && g_unlink(temp.c_str()) == 0)
        fd = open(temp.c_str(), flags, 0600);
    return fd;
}

gboolean write_state(const std::string &path, const std::string &dir, const std::string &text,
                     bool sync, GError **error)
{
    const std::string temp = temp_path(path, dir);
    Fd file(create_temp(temp));
    if (file.fd < 0) {
        fail(error, ERROR_STATE,
             "cannot write the state file %s: cannot create a file in its folder %s: %s",
             path.c_str(), dir.c_str(), g_strerror(errno));
        return FALSE;
    }
    bool ok = pwrite_all(file.fd, text, 0) && (!sync || fsync(file.fd) == 0);
    int saved = errno;
    if (close(file.fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    file.fd = -1;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        g_unlink(temp.c_str());
        fail(error, ERROR_STATE, "cannot write the state file %s in the folder %s: %s",
             path.c_str(), dir.c_str(), g_strerror(saved));
        return FALSE;
    }
    // The rename itself must reach the disk too.
    if (sync) {
        Fd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd >= 0)
            fsync(folder.fd);
    }
    return TRUE;
}

// Whether a failure to make a file means only that the folder takes none.
bool folder_refuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENOENT;
}

} // namespace

void Store::open(const Config &config, const std::string &path)
{
    config_ = &config;
    path_ = path;
    dir_ = dir_of(path);
    base_ = Base{};
}

gboolean Store::read(int lock_fd, gint64 now, Snapshot &snap, State &state, GError **error)
{
    struct stat st {
    };
    const bool exists = lstat(path_.c_str(), &st) == 0;
    snap.follows = exists ? file_id(st) : FileId{};
    // The live copy goes with the state file as it is now and with its text:
    // when that is the text known, the file itself need not be read.
    int version = 0;
    const LiveRead found = lock_fd >= 0 && (!exists || S_ISREG(st.st_mode))
                               ? read_live(lock_fd, snap.follows, snap.header, snap.block, version)
                               : LiveRead::none;
    if (found == LiveRead::unknown) {
        fail(error, ERROR_STATE,
             "the lock file %s.lock holds the camera's live state in version %d, and this virtual "
             "camera knows version %d and those before; it is left as it is: use the same "
             "virtual camera in every process on the state file %s",
             path_.c_str(), version, LIVE_VERSION, path_.c_str());
        return FALSE;
    }
    const auto follows_base = [&] {
        return found == LiveRead::ok && base_.known && base_.id == snap.follows &&
               base_.hash == snap.header.text_hash;
    };
    if (!follows_base() && !load_base(now, error))
        return FALSE;
    state = base_.state;
    // A live copy that does not apply is replaced at the next change.
    snap.live = follows_base() && decode_live(snap.block, state);
    if (!snap.live)
        snap.block = encode_live(state);
    return TRUE;
}

gboolean Store::load_base(gint64 now, GError **error)
{
    std::string text;
    FileId id;
    bool missing = false;
    if (!read_file_text(path_, STATE_FILE, text, id, missing, error))
        return FALSE;
    if (missing) {
        // A fresh camera; a manual clock starts at 0.
        base_ = Base{true, FileId{}, 0, initial_state(*config_, config_->manual_clock ? 0 : now)};
        base_.state.clock.manual = config_->manual_clock;
        return TRUE;
    }
    const guint64 hash = live_hash(text.data(), text.size());
    if (base_.known && base_.hash == hash) {
        base_.id = id; // the same text, in a file written anew
        return TRUE;
    }
    State state;
    g_autoptr(GError) why = nullptr;
    if (!state_from_text(text.data(), text.size(), *config_, state, &why)) {
        fail(error, ERROR_STATE,
             "the state file %s is corrupt (%s); it is left as it is: move it away or set "
             "ZELMAR_SIM_STATE to another file",
             path_.c_str(), why->message);
        return FALSE;
    }
    base_ = Base{true, id, hash, std::move(state)};
    return TRUE;
}

bool Store::write_live(int lock_fd, const Snapshot &snap, const std::string &block)
{
    LiveHeader header;
    header.length = block.size();
    header.offset = live_place(snap.live ? &snap.header : nullptr, header.length);
    header.block_hash = live_hash(block.data(), block.size());
    header.follows = base_.id;
    header.text_hash = base_.hash;
    return pwrite_all(lock_fd, block, header.offset) &&
           pwrite_all(lock_fd, encode_live_header(header), 0);
}

gboolean Store::write(int lock_fd, const Snapshot &snap, const State &state, GError **error)
{
    const std::string block = encode_live(state);
    if (!durable_change(base_.state, state)) {
        if (block == snap.block)
            return TRUE; // nothing changed
        if (write_live(lock_fd, snap, block))
            return TRUE;
        fail(error, ERROR_STATE,
             "cannot write the state file's lock file %s.lock in the folder %s: %s", path_.c_str(),
             dir_.c_str(), g_strerror(errno));
        return FALSE;
    }
    // Presets reach the disk before the call returns. The live
    // copy then follows the new state file; should it fail, no copy is left
    // that might pass for one that follows it, and the state file, which has
    // it all, is read instead.
    const std::string text = state_to_text(state);
    if (!write_state(path_, dir_, text, true, error))
        return FALSE;
    struct stat st {
    };
    base_ = Base{stat(path_.c_str(), &st) == 0, file_id(st), live_hash(text.data(), text.size()),
                 state};
    if (!base_.known || !write_live(lock_fd, snap, block))
        (void)!ftruncate(lock_fd, 0);
    return TRUE;
}

gboolean Store::with_state(Access access, const StateFn &fn, GError **error)
{
    // One bound for the whole call, however many times it takes the lock.
    const gint64 deadline =
        g_get_monotonic_time() + static_cast<gint64>(config_->lock_timeout * G_USEC_PER_SEC);
    if (access == Access::write)
        return attempt(Access::write, fn, deadline, error, nullptr);
    bool gone = false;
    g_autoptr(GError) local = nullptr;
    const gboolean ok = attempt(Access::read, fn, deadline, &local, &gone);
    if (!gone) {
        if (local != nullptr)
            g_propagate_error(error, g_steal_pointer(&local));
        return ok;
    }
    // A read that finds processes gone makes their cleanup a change: as a
    // writer, or where the folder takes no change, in this answer alone.
    if (attempt(Access::write, fn, deadline, nullptr, nullptr))
        return TRUE;
    return attempt(Access::read, fn, deadline, error, nullptr);
}

gboolean Store::open_lock(bool writing, Fd &lock_file, GError **error)
{
    const std::string lock_path = path_ + ".lock";
    g_autoptr(GError) refused = nullptr;
    lock_file.fd = open_lock_file(lock_path, writing, false, &refused);
    if (lock_file.fd < 0 && errno == ENOENT) {
        // A read needs no folder: without one there is no state file either.
        if (g_mkdir_with_parents(dir_.c_str(), 0700) != 0 && writing) {
            folder_refused_ = folder_refuses(errno);
            fail(error, ERROR_STATE, "cannot create the folder %s of the state file: %s",
                 dir_.c_str(), g_strerror(errno));
            return FALSE;
        }
        // Something other than a file at the path is refused before a lock
        // file is made beside it.
        std::string text;
        FileId id;
        bool missing = false;
        struct stat st {
        };
        if (lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return read_file_text(path_, STATE_FILE, text, id, missing, error);
        lock_file.fd = open_lock_file(lock_path, writing, true, &refused);
    }
    if (refused != nullptr) {
        g_propagate_error(error, g_steal_pointer(&refused));
        return FALSE;
    }
    // In a folder that takes no lock file, a read goes without the lock: the
    // state file is only ever replaced whole, by rename.
    if (lock_file.fd < 0 && (writing || !folder_refuses(errno))) {
        folder_refused_ = folder_refuses(errno);
        fail(error, ERROR_STATE,
             "cannot %s the state file %s: its lock file %s cannot be %s in the folder %s: %s",
             writing ? "change" : "read", path_.c_str(), lock_path.c_str(),
             writing ? "written" : "made", dir_.c_str(), g_strerror(errno));
        return FALSE;
    }
    return TRUE;
}

gboolean Store::attempt(Access access, const StateFn &fn, gint64 deadline, GError **error,
                        bool *gone)
{
    const bool writing = access == Access::write;
    folder_refused_ = false;
    Fd lock_file(-1);
    if (!open_lock(writing, lock_file, error))
        return FALSE;
    // The processes the state named at the last call are looked at before
    // the lock is taken, so that it is held for less time; one that ends
    // meanwhile is cleaned up after at the next call.
    std::vector<Process> alive;
    std::copy_if(named_.begin(), named_.end(), std::back_inserter(alive),
                 [](const Process &p) { return !process_gone(p); });
    if (lock_file.fd >= 0 && !lock_until(lock_file.fd, writing, deadline)) {
        if (errno == EWOULDBLOCK) {
            const std::string holders = lock_holders(lock_file.fd);
            fail(error, ERROR_BUSY,
                 "the state file %s stayed locked for %g s: its lock file %s.lock is held by %s; "
                 "try again, or set ZELMAR_SIM_LOCK_TIMEOUT to the seconds to wait",
                 path_.c_str(), config_->lock_timeout, path_.c_str(),
                 holders.empty() ? "another process" : holders.c_str());
        } else {
            fail(error, ERROR_STATE, "cannot lock the state file %s through %s.lock: %s",
                 path_.c_str(), path_.c_str(), g_strerror(errno));
        }
        return FALSE;
    }
    // The time is taken under the lock, so that changes are stamped in the
    // order they are made; a manual clock's time is the camera's own.
    const gint64 real_now = real_time_us();
    Snapshot snap;
    State state;
    if (!read(lock_file.fd, real_now, snap, state, error))
        return FALSE;
    if (state.clock.manual != config_->manual_clock) {
        fail(error, ERROR_CONFIG,
             "the state file %s is of a camera whose clock is %s, and the clock of this process "
             "is %s (ZELMAR_SIM_CLOCK, or clock under [camera] of %s): give every process on "
             "one state file the same clock, or set ZELMAR_SIM_STATE to another file",
             path_.c_str(), state.clock.manual ? "manual" : "real",
             config_->manual_clock ? "manual" : "real", config_->source.c_str());
        return FALSE;
    }
    const gint64 now = state.clock.manual ? state.clock.time : real_now;
    named_ = named_processes(state);
    if (drop_gone(state, *config_, now, alive) && gone != nullptr) {
        *gone = true;
        return FALSE;
    }
    if (writing) {
        if (!fn(state, now, error))
            return FALSE;
        return write(lock_file.fd, snap, state, error);
    }
    // What reads see of the registrations this process made where the
    // folder takes none.
    for (const Group &g : local_) {
        if (std::none_of(state.groups.begin(), state.groups.end(),
                         [&](const Group &other) { return other.name == g.name; }))
            state.groups.push_back(g);
    }
    return fn(state, now, error);
}

gboolean Store::add_local_group(const char *name, gint32 priority, gint32 poll_timeout,
                                gint32 flags, gint32 control_timeout, gint32 &id, GError **error)
{
    // Ids of their own, far above those of the state, count up.
    State own;
    own.groups = local_;
    own.next_group_id = FIRST_LOCAL_ID + local_next_;
    if (!add_group(own, name, priority, poll_timeout, flags, control_timeout, Process{}, id, error))
        return FALSE;
    local_next_ = own.next_group_id - FIRST_LOCAL_ID;
    local_ = std::move(own.groups);
    return TRUE;
}

bool Store::remove_local_group(gint32 id)
{
    State own;
    own.groups = local_;
    if (!remove_group(own, id, 0, Process{}, nullptr))
        return false;
    local_ = std::move(own.groups);
    return true;
}

std::string default_state_path(const char *config_path, bool manual_clock)
{
    const std::string suffix = manual_clock ? "-manual.state" : ".state";
    // Read afresh each time (GLib's own lookups are cached for the process).
    const char *xdg = g_getenv("XDG_STATE_HOME");
    const char *home = g_getenv("HOME");
    if (home == nullptr || !g_path_is_absolute(home))
        home = g_get_home_dir();
    std::string base = xdg != nullptr && g_path_is_absolute(xdg)
                           ? std::string(xdg)
                           : std::string(home) + "/.local/state";
    base += "/zelmar-sim/";
    if (config_path == nullptr)
        return base + "camera" + suffix;
    g_autofree gchar *absolute = g_canonicalize_filename(config_path, nullptr);
    g_autofree gchar *digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, absolute, -1);
    return base + "camera-" + std::string(digest, 12) + suffix;
}

} // namespace zelmar_sim
