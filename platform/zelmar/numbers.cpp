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
    // g_ascii_strtoll skips leading space by itself, so a digit must come right after the optional
    // sign or 0x: " 5", "-" and "0x" all stop here.
    if (hex ? !g_ascii_isxdigit(digits[2]) : !g_ascii_isdigit(digits[0]))
        return false;
    char *end = nullptr;
    errno = 0;
    // The base is passed outright so that a leading zero does not mean octal: "010" gives 10.
    const gint64 value = g_ascii_strtoll(s, &end, hex ? 16 : 10);
    // errno catches a value beyond 64 bits, *end a tail as in "12a"; `out` is left untouched on
    // failure.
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
    // g_ascii_strtod accepts "inf" and "nan", which isfinite() refuses; "1e999" overflows and sets
    // errno.
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

namespace
{

// The length of the run of decimal digits at `s`.
size_t digits_at(const char *s)
{
    size_t n = 0;
    while (g_ascii_isdigit(s[n]))
        n++;
    return n;
}

} // namespace

bool parse_plain_int(const std::string &text, bool hex, gint64 &out)
{
    const char *s = text.c_str();
    const bool is_hex = hex && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char *digits = is_hex ? s + 2 : s + (s[0] == '-' ? 1 : 0);
    const size_t n = digits_at(digits);
    // One hexadecimal digit is enough here, since parse_int checks the rest. "-0x10" does not
    // count as hexadecimal: its digit run ends at the x, so it is refused, as is "+5".
    if (is_hex ? !g_ascii_isxdigit(digits[0]) : n == 0 || digits[n] != '\0')
        return false;
    return parse_int(text, out);
}

bool parse_plain_decimal(const std::string &text, double &out)
{
    const char *s = text.c_str();
    const char *p = s + (s[0] == '-' ? 1 : 0);
    const size_t whole = digits_at(p);
    if (whole == 0)
        return false;
    p += whole;
    if (*p == '.') {
        const size_t fraction = digits_at(p + 1);
        if (fraction == 0)
            return false;
        p += 1 + fraction;
    }
    return *p == '\0' && parse_double(text, out);
}

} // namespace zelmar_sim
