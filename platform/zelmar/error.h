// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's error domain ("zelmar-sim-error", ZELMAR_SIM_ERROR of
// zelmar-sim.h), its codes and the one way to set them.
#ifndef ZELMAR_SIM_ERROR_H
#define ZELMAR_SIM_ERROR_H

#include <glib.h>

namespace zelmar_sim
{

GQuark error_quark() noexcept;

enum ErrorCode {
    ERROR_CONFIG = 1,  // the configuration or an environment setting is bad
    ERROR_STATE,       // the state file is corrupt, unreadable or unwritable
    ERROR_INVALID,     // an argument is not acceptable
    ERROR_NO_CHANNEL,  // no such video channel
    ERROR_NO_PTZ,      // the channel has no PTZ
    ERROR_UNSUPPORTED, // the channel lacks the capability for this move
    ERROR_NOT_FOUND,   // no such preset or user group
    ERROR_EXISTS,      // a preset of that name exists already
    ERROR_CONTROLLED,  // another user group holds control of the channel
    ERROR_FULL,        // no room for another preset or group
    ERROR_INJECTED,    // failure asked for through ZELMAR_SIM_FAIL
    ERROR_BUSY,        // the state file's lock stayed taken for the lock timeout
    ERROR_REAL_CLOCK,  // a control of the manual clock on a camera whose clock is real
};

// Sets an error of the camera's domain; the message is formatted.
void fail(GError **error, ErrorCode code, const char *fmt, ...) G_GNUC_PRINTF(3, 4);

} // namespace zelmar_sim

#endif
