// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "error.h"

#include <cstdarg>

#include "format.h"

namespace zelmar_sim
{

// Builds errors of one domain; fail formats the message first and sets it as literal text, so
// percent signs in it are not interpreted again.
GQuark error_quark() noexcept
{
    return g_quark_from_static_string("zelmar-sim-error");
}

void fail(GError **error, ErrorCode code, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    g_autofree gchar *text = g_strdup_vprintf(fmt, args);
    va_end(args);
    // Messages quote files and settings, which may hold anything.
    g_set_error_literal(error, error_quark(), code, shown(text).c_str());
}

} // namespace zelmar_sim
