// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "fd.h"

namespace zelmar_sim
{

// Repeats pread or pwrite from where the last count ended, leaving the descriptor's own file
// position alone.
bool pread_all(int fd, std::string &out, size_t length, guint64 offset)
{
    out.resize(length);
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Cuts the unread tail: 10 bytes asked for and 6 read before the end leave 6.
    out.resize(done);
    return true;
}

bool pwrite_all(int fd, const std::string &data, guint64 offset)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A count of 0 also fails, since retrying it could loop without progress.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace zelmar_sim
