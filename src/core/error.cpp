// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "core/error.h"

namespace yxptz
{

// Reports misuse through GLib's critical log and builds errors in the library's own domain; a
// failed service call goes through propagate_service_error, which picks either a fixed message or
// the service's own.
void report_programming_error(const char *function, const char *expression) noexcept
{
    g_return_if_fail_warning(nullptr, function, expression);
}

bool entry_check(GError **error, const char *function) noexcept
{
    // A null slot passes: the caller just wants no error details.
    if (error == nullptr || *error == nullptr)
        return true;
    report_programming_error(function, "error == NULL || *error == NULL");
    return false;
}

void set_error(GError **error, YXPTZErrorCode code, const char *message) noexcept
{
    g_set_error_literal(error, YX_PTZ_ERROR, code, message);
}

void propagate_service_error(GError **dest, GError *service_error, YXPTZErrorCode code) noexcept
{
    if (service_error == nullptr) {
        set_error(dest, code, SERVICE_FAILED_SILENTLY);
        return;
    }
    yx_ptz_error_propagate(dest, service_error, code);
}

} // namespace yxptz

extern "C" YX_PTZ_API GQuark yx_ptz_error_quark(void) noexcept
{
    return g_quark_from_string("YXPTZError");
}

extern "C" YX_PTZ_API void yx_ptz_error_propagate(GError **error, GError *service_error,
                                                  gint code) noexcept
{
    if (service_error == nullptr)
        return;
    // The message is copied before its owner is freed, so the order matters. The service's own
    // domain and code are dropped, and service_error is freed even when `error` is NULL.
    g_set_error_literal(error, YX_PTZ_ERROR, code, service_error->message);
    g_error_free(service_error);
}
