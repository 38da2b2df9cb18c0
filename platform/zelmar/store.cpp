#include "store.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>

#include "common.h"

namespace zelmar_sim
{
namespace
{

constexpr off_t MAX_STATE_SIZE = 16 << 20;

// An open file descriptor owned by one scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

std::string dir_of(const std::string &path)
{
    g_autofree gchar *dir = g_path_get_dirname(path.c_str());
    return dir;
}

bool lock(int fd, Access access)
{
    const int op = access == Access::write ? LOCK_EX : LOCK_SH;
    while (flock(fd, op) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool read_all(int fd, std::string &out, off_t size)
{
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

gboolean read_state(const Config &config, const std::string &path, gint64 now, State &out,
                    GError **error)
{
    // Non-blocking, so that a FIFO or a device at the path cannot hang the
    // open; it is refused below as not a regular file.
    Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd < 0 && errno == ENOENT) {
        out = initial_state(config, now);
        return TRUE;
    }
    struct stat st {
    };
    if (file.fd < 0 || fstat(file.fd, &st) != 0) {
        fail(error, ERROR_STATE, "cannot read the state file %s: %s", path.c_str(),
             g_strerror(errno));
        return FALSE;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > MAX_STATE_SIZE) {
        fail(error, ERROR_STATE, "the state file %s is not a regular file of at most %d MiB",
             path.c_str(), static_cast<int>(MAX_STATE_SIZE >> 20));
        return FALSE;
    }
    std::string text;
    if (!read_all(file.fd, text, st.st_size)) {
        fail(error, ERROR_STATE, "cannot read the state file %s: %s", path.c_str(),
             g_strerror(errno));
        return FALSE;
    }
    g_autoptr(GError) why = nullptr;
    if (!state_from_text(text.data(), text.size(), config, out, &why)) {
        fail(error, ERROR_STATE,
             "the state file %s is corrupt (%s); it is left as it is: move it away or set "
             "ZELMAR_SIM_STATE to another file",
             path.c_str(), why->message);
        return FALSE;
    }
    return TRUE;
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

gboolean write_state(const std::string &path, const State &state, GError **error)
{
    const std::string dir = dir_of(path);
    const std::string temp = temp_path(path, dir);
    Fd file(create_temp(temp));
    if (file.fd < 0) {
        fail(error, ERROR_STATE,
             "cannot write the state file %s: cannot create a file in its folder %s: %s",
             path.c_str(), dir.c_str(), g_strerror(errno));
        return FALSE;
    }
    const std::string text = state_to_text(state);
    bool ok = write_all(file.fd, text) && fsync(file.fd) == 0;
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
    Fd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        fsync(folder.fd);
    return TRUE;
}

// Opens the lock file for flock(), which needs no write access, creating it
// when it is missing. Non-blocking, so that a FIFO there cannot hang us.
int open_lock(const std::string &lock_path)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = open(lock_path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return open(lock_path.c_str(), flags | O_CREAT, 0600);
}

// Whether a failure to make a file means only that the folder takes none.
bool folder_refuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENOENT;
}

} // namespace

gboolean with_state(const Config &config, const std::string &path, Access access, const StateFn &fn,
                    GError **error)
{
    const bool writing = access == Access::write;
    const std::string dir = dir_of(path);
    // A read needs no folder: without one there is no state file either.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0 && writing) {
        fail(error, ERROR_STATE, "cannot create the folder %s of the state file: %s", dir.c_str(),
             g_strerror(errno));
        return FALSE;
    }
    // Something other than a file at the path is refused before a lock file
    // is made beside it.
    struct stat st {
    };
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fail(error, ERROR_STATE, "the state file %s is not a regular file of at most %d MiB",
             path.c_str(), static_cast<int>(MAX_STATE_SIZE >> 20));
        return FALSE;
    }
    const std::string lock_path = path + ".lock";
    Fd lock_file(open_lock(lock_path));
    // In a folder that takes no lock file, a read goes without the lock: the
    // state file is only ever replaced whole, by rename.
    if (lock_file.fd < 0 && (writing || !folder_refuses(errno))) {
        fail(error, ERROR_STATE,
             "cannot %s the state file %s: cannot create its lock file %s in the folder %s: %s",
             writing ? "change" : "read", path.c_str(), lock_path.c_str(), dir.c_str(),
             g_strerror(errno));
        return FALSE;
    }
    if (lock_file.fd >= 0 && !lock(lock_file.fd, access)) {
        fail(error, ERROR_STATE, "cannot lock the state file %s through %s: %s", path.c_str(),
             lock_path.c_str(), g_strerror(errno));
        return FALSE;
    }
    // The time is taken under the lock, so that changes are stamped in the
    // order they are made.
    const gint64 now = g_get_real_time();
    State state;
    if (!read_state(config, path, now, state, error))
        return FALSE;
    if (!fn(state, now, error))
        return FALSE;
    if (writing)
        return write_state(path, state, error);
    return TRUE;
}

std::string default_state_path(const char *config_path)
{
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
        return base + "camera.state";
    g_autofree gchar *absolute = g_canonicalize_filename(config_path, nullptr);
    g_autofree gchar *digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, absolute, -1);
    return base + "camera-" + std::string(digest, 12) + ".state";
}

} // namespace zelmar_sim
