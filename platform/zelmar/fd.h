// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// An open file descriptor owned by one scope (GLib 2.74 has no g_autofd),
// and whole reads and writes at an offset that go on through EINTR and short
// counts.
#ifndef ZELMAR_SIM_FD_H
#define ZELMAR_SIM_FD_H

#include <cerrno>
#include <string>

#include <glib.h>
#include <unistd.h>

namespace zelmar_sim
{

// Closing keeps errno, so a failure's errno survives the scope's end.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd < 0)
            return;
        const int saved = errno;
        close(fd);
        errno = saved;
    }
};

// Reads up to `length` bytes at `offset` into `out`, fewer at the end of the
// file; FALSE with errno set when a read fails.
bool pread_all(int fd, std::string &out, size_t length, guint64 offset);

// Writes all of `data` at `offset`; FALSE when a write fails.
bool pwrite_all(int fd, const std::string &data, guint64 offset);

} // namespace zelmar_sim

#endif
