// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "error.h"
#include "fd.h"
#include "format.h"

namespace zelmar_sim
{
namespace
{

// The command name of a process, or "" when it cannot be read.
std::string process_name(long pid)
{
    g_autofree gchar *path = g_strdup_printf("/proc/%ld/comm", pid);
    g_autofree gchar *text = nullptr;
    if (!g_file_get_contents(path, &text, nullptr, nullptr))
        return {};
    g_strchomp(text);
    return text;
}

// The type and owner of an open file. Nothing more is asked for: a query of
// a file's times makes the kernel (with fine-grained timestamps) stamp its
// next change anew, which would dirty the lock file's inode at every write
// of the live block and every read after it.
bool type_and_owner(int fd, mode_t &mode, uid_t &uid)
{
    struct statx sx {
    };
    const unsigned int wanted = STATX_TYPE | STATX_UID;
    if (statx(fd, "", AT_EMPTY_PATH, wanted, &sx) == 0 && (sx.stx_mask & wanted) == wanted) {
        mode = sx.stx_mode;
        uid = sx.stx_uid;
        return true;
    }
    struct stat st {
    };
    if (fstat(fd, &st) != 0)
        return false;
    mode = st.st_mode;
    uid = st.st_uid;
    return true;
}

} // namespace

int open_lock_file(const std::string &path, bool writing, bool create, GError **error)
{
    const int flags = (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW |
                      O_NONBLOCK | (create ? O_CREAT : 0);
    Fd file(open(path.c_str(), flags, 0600));
    if (file.fd < 0 && errno == ELOOP) {
        fail(error, ERROR_STATE,
             "the lock file %s is a symbolic link; the camera does not lock or write through one: "
             "remove it",
             path.c_str());
        errno = 0;
        return -1;
    }
    mode_t mode = 0;
    uid_t uid = 0;
    // A folder there cannot be opened for writing, nor another user's file
    // that this user may not read: they are refused like the ones it may.
    if (file.fd < 0) {
        const int err = errno;
        struct stat st {
        };
        if (err == ENOENT || lstat(path.c_str(), &st) != 0 ||
            (S_ISREG(st.st_mode) && st.st_uid == geteuid())) {
            errno = err;
            return -1;
        }
        mode = st.st_mode;
        uid = st.st_uid;
    } else if (!type_and_owner(file.fd, mode, uid)) {
        return -1;
    }
    if (!S_ISREG(mode) || uid != geteuid()) {
        fail(error, ERROR_STATE,
             "the lock file %s is not a regular file of user %u (it is %s of user %u); the "
             "camera does not lock or write it: remove it",
             path.c_str(), static_cast<unsigned>(geteuid()),
             S_ISREG(mode) ? "a file" : "something else", static_cast<unsigned>(uid));
        errno = 0;
        return -1;
    }
    const int fd = file.fd;
    file.fd = -1;
    return fd;
}

bool lock_until(int fd, bool exclusive, gint64 deadline)
{
    const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    // The lock is held for some microseconds at a time: trying again for a
    // while, giving way to other threads in between, takes most locks
    // without sleeping; then the sleeps grow to a millisecond.
    const gint64 spin_until = g_get_monotonic_time() + 50;
    gint64 nap = 20;
    for (;;) {
        if (flock(fd, op) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const gint64 now = g_get_monotonic_time();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        if (now < spin_until) {
            sched_yield();
            continue;
        }
        const gint64 sleep_us = MIN(nap, deadline - now);
        const struct timespec request = {0, static_cast<long>(sleep_us * 1000)};
        nanosleep(&request, nullptr); // an EINTR only ends this nap
        nap = MIN(nap * 2, 1000);
    }
}

std::string lock_holders(int fd)
{
    struct stat st {
    };
    g_autofree gchar *text = nullptr;
    if (fstat(fd, &st) != 0 || !g_file_get_contents("/proc/locks", &text, nullptr, nullptr))
        return {};
    // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10954423 0 EOF"; waiters have
    // "->" before FLOCK.
    const std::string file = format("%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                                    static_cast<unsigned long>(st.st_ino));
    std::vector<long> pids;
    g_auto(GStrv) lines = g_strsplit(text, "\n", -1);
    for (int i = 0; lines[i] != nullptr; i++) {
        g_auto(GStrv) words = g_strsplit_set(lines[i], " ", -1);
        std::vector<const char *> w;
        for (int j = 0; words[j] != nullptr; j++) {
            if (words[j][0] != '\0')
                w.push_back(words[j]);
        }
        if (w.size() < 6 || std::strcmp(w[1], "FLOCK") != 0 || file != w[5])
            continue;
        const long pid = std::strtol(w[4], nullptr, 10);
        if (pid > 0 && std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    std::string out;
    for (const long pid : pids) {
        const std::string name = process_name(pid);
        out += format("%s%ld%s%s%s", out.empty() ? "" : ", ", pid, name.empty() ? "" : " (",
                      name.c_str(), name.empty() ? "" : ")");
    }
    if (out.empty())
        return out;
    return (pids.size() == 1 ? "process " : "processes ") + out;
}

} // namespace zelmar_sim
