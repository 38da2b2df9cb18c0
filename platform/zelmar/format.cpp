// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "format.h"

#include <cstdarg>
#include <cstring>

namespace zelmar_sim
{

// GLib allocates as much as the result needs, so nothing is cut off; the buffer is freed once the
// returned string has its copy.
std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    g_autofree gchar *text = g_strdup_vprintf(fmt, args);
    va_end(args);
    return std::string(text);
}

std::string shown(const char *text)
{
    std::string out;
    const char *p = text;
    const char *end = p + std::strlen(p);
    while (p < end) {
        // -1 marks an invalid sequence and -2 one cut short by the end of the text.
        gunichar c = g_utf8_get_char_validated(p, end - p);
        const bool valid = c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2);
        // After a bad byte decoding resumes at the very next one, so C3 followed by A gives \xc3
        // and then A.
        const char *next = valid ? g_utf8_next_char(p) : p + 1;
        if (!valid)
            c = static_cast<unsigned char>(*p);
        if (valid && c >= 0x20 && (c < 0x7F || c > 0x9F)) {
            out.append(p, next);
        } else if (c == 0x1B) {
            out += "\\e";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += valid && c > 0x7F ? format("\\u%04x", static_cast<unsigned>(c))
                                     : format("\\x%02x", static_cast<unsigned>(c));
        }
        p = next;
    }
    return out;
}

} // namespace zelmar_sim
