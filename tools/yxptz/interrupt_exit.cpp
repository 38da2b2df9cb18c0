// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The deadline of an interrupted command: SIGINT, SIGTERM or a hang-up ends
// yxptz within half a second, also while a library call waits for the
// camera.
//
// The command acts on an interrupt between library calls: it stops what it
// set going and shuts the library down. A call may be waiting meanwhile for
// the virtual camera's state-file lock that another process holds, for up
// to the camera's lock timeout (seconds). The camera cannot see the
// command's flag, and it must not give up its wait on any EINTR, since an
// application receives signals of its own. So the signal also arms a
// deadline: a real-time timer whose SIGALRM ends the process at once with
// exit status 130, without the shut-down (which would wait for the same
// lock), should it still run 0.4 s later. The camera drops the registration
// it leaves at its next call, as it drops a dead process's.
#include <csignal>

#include <sys/time.h>
#include <unistd.h>

#include "render.h"

namespace yxptz
{
namespace
{

constexpr suseconds_t GRACE_US = 400000;

void on_deadline(int)
{
    _exit(EXIT_INTERRUPTED);
}

} // namespace

// Called from the interrupt handler: only async-signal-safe calls.
void arm_interrupt_deadline(int signal_number) noexcept
{
    if (signal_number != SIGINT && signal_number != SIGTERM && signal_number != SIGHUP)
        return;
    struct itimerval running = {};
    if (getitimer(ITIMER_REAL, &running) == 0 &&
        (running.it_value.tv_sec != 0 || running.it_value.tv_usec != 0))
        return; // a second interrupt keeps the first deadline
    struct sigaction action = {};
    action.sa_handler = on_deadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    const struct itimerval deadline = {{0, 0}, {0, GRACE_US}};
    setitimer(ITIMER_REAL, &deadline, nullptr);
}

} // namespace yxptz
