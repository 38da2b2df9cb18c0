// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "interrupt.h"

#include <csignal>
#include <ctime>
#include <initializer_list>

namespace yxptz
{
namespace
{

volatile std::sig_atomic_t interrupt_signal = 0;

} // namespace

// interrupt_exit.cpp: ends the command should it not end by itself in time.
void arm_interrupt_deadline(int signal_number) noexcept;

namespace
{

void on_interrupt(int signal_number)
{
    interrupt_signal = signal_number;
    arm_interrupt_deadline(signal_number);
}

} // namespace

void catch_interrupts()
{
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // A closed terminal or pipe ends the command like Ctrl-C does, so that it
    // still stops a timed move and shuts the library down (its group with it).
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal_number, &action, nullptr);
    // A state file written beyond `ulimit -f` fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
}

sigset_t interrupt_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal_number);
    return set;
}

bool interrupted()
{
    return interrupt_signal != 0;
}

bool pause_ms(gint64 ms)
{
    const gint64 until = g_get_monotonic_time() + ms * 1000;
    for (;;) {
        if (interrupted())
            return false;
        const gint64 left = until - g_get_monotonic_time();
        if (left <= 0)
            return true;
        const gint64 step = left < 20000 ? left : 20000;
        const struct timespec request = {0, static_cast<long>(step * 1000)};
        nanosleep(&request, nullptr);
    }
}

} // namespace yxptz
