// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "numbers.h"

#include <cerrno>
#include <cmath>

namespace zelmar_sim
{

bool parse_int(const std::string &text, gint64 &out)
{
    if (text.empty())
        return false;
    const char *s = text.c_str();
    const char *digits = (s[0] == '-' || s[0] == '+') ? s + 1 : s;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // g_ascii_strtoll() would skip leading space, so the first digit is tested here. The base is
    // set by the prefix alone: “010” is ten, not octal.
    if (hex ? !g_ascii_isxdigit(digits[2]) : !g_ascii_isdigit(digits[0]))
        return false;
    char *end = nullptr;
    errno = 0;
    const gint64 value = g_ascii_strtoll(s, &end, hex ? 16 : 10);
    // errno reports overflow, and a stop before the end means trailing text, as in “12px”.
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

bool parse_double(const std::string &text, double &out)
{
    if (text.empty() || g_ascii_isspace(text[0]))
        return false;
    char *end = nullptr;
    errno = 0;
    const double value = g_ascii_strtod(text.c_str(), &end);
    // The parser itself takes “inf” and “nan”; isfinite() turns them away.
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace zelmar_sim
