// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// An open file descriptor owned by one scope (GLib 2.74 has no g_autofd).
#ifndef ZELMAR_SIM_FD_H
#define ZELMAR_SIM_FD_H

#include <cerrno>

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

} // namespace zelmar_sim

#endif
