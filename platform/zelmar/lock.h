// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The lock file beside the state file: opened without following a link and
// without blocking, and taken only when it is a regular file of this user
// (so that a link or a file planted there is never written through); locked
// with flock() within a time bound; its holders looked up when the bound
// runs out.
#ifndef ZELMAR_SIM_LOCK_H
#define ZELMAR_SIM_LOCK_H

#include <string>

#include <glib.h>

namespace zelmar_sim
{

// Opens the lock file at `path` for flock() (read-only is enough) or, when
// `writing`, for the live copy too; `create` makes it (mode 0600) when it is
// missing. -1 with errno set when it cannot be opened; -1 with `error` set
// (and errno 0) when something other than a regular file of this user is
// there.
int open_lock_file(const std::string &path, bool writing, bool create, GError **error);

// Takes the lock on `fd`, exclusive or shared, waiting until the monotonic
// time `deadline` at most. FALSE with errno EWOULDBLOCK when the time ran
// out, or another errno.
//
// The wait polls: flock() has no time-out, and a wait that gave up on any
// EINTR would fail an application that receives signals of its own, so
// signals arriving meanwhile are waited through.
bool lock_until(int fd, bool exclusive, gint64 deadline);

// Who holds a flock() lock on the file of `fd`, from /proc/locks: "process
// 4711 (yxptz)", "processes 4711 (yxptz), 4712 (app)", or "" when no holder
// can be found.
std::string lock_holders(int fd);

} // namespace zelmar_sim

#endif
