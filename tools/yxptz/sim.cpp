// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz sim: the virtual camera's manual clock. The one command that talks
// to the camera rather than the library; it starts no library session.
#include "commands.h"
#include "output.h"
#include "sim_clock.h"

namespace yxptz
{

int sim_advance(Session &, const Command &command, Output &out)
{
    g_autoptr(GError) error = nullptr;
    ClockResult clock;
    if (!advance_camera_clock(command.advance_us, &error))
        return out.fail("sim advance", error);
    clock.advanced_us = command.advance_us;
    if (!read_camera_clock(&clock.time_us, &error))
        return out.fail("sim time", error);
    out.done(clock);
    return EXIT_OK;
}

int sim_time(Session &, const Command &, Output &out)
{
    g_autoptr(GError) error = nullptr;
    ClockResult clock;
    if (!read_camera_clock(&clock.time_us, &error))
        return out.fail("sim time", error);
    out.done(clock);
    return EXIT_OK;
}

} // namespace yxptz
