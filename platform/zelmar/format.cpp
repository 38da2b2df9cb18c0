// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "format.h"

#include <cstdarg>

namespace zelmar_sim
{

std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    g_autofree gchar *text = g_strdup_vprintf(fmt, args);
    va_end(args);
    return std::string(text);
}

} // namespace zelmar_sim
