// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Error reporting shared by every subsystem: the entry check, setting one of
// the library's own errors, and the conversion of a service call's error.
// Errors are owned with g_autoptr(GError) and handed on with g_steal_pointer.
#ifndef YXPTZ_CORE_ERROR_H
#define YXPTZ_CORE_ERROR_H

#include "yxptz.h"

namespace yxptz
{

// GLib's critical of a programming error ("function: assertion 'expression'
// failed"), always with no log domain: an application's tests expect the
// criticals of the library in the default domain.
void report_programming_error(const char *function, const char *expression) noexcept;

// The entry check: a slot that already holds an error is a programming error.
// Emits the critical naming `function` and answers false.
bool entry_check(GError **error, const char *function) noexcept;

// Sets an error of the library's domain (the message is taken literally).
void set_error(GError **error, YXPTZErrorCode code, const char *message) noexcept;

// The message of a service call that failed without handing back an error.
inline constexpr char SERVICE_FAILED_SILENTLY[] = "The PTZ service failed without giving a reason";

// Hands the error of a failed service call to `dest` under `code`, taking
// ownership of `service_error`. A service that failed without an error still
// yields one, so that every failure the caller sees carries a message.
void propagate_service_error(GError **dest, GError *service_error, YXPTZErrorCode code) noexcept;

} // namespace yxptz

// Begins an exported operation: the entry check under the operation's own
// name, returning `failure` when it fails.
#define ENTRY_CHECK(error, failure)                                                                \
    do {                                                                                           \
        if (!::yxptz::entry_check((error), __func__))                                              \
            return (failure);                                                                      \
    } while (0)

#endif
