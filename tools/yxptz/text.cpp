// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "text.h"

#include <cstdio>

#include <glib.h>

#include "records.h"

namespace yxptz
{
namespace
{

// Makes text of unknown content fit for a terminal and measures it in columns. Everything walks
// the UTF-8 one character at a time and steps over an invalid byte singly, except the searches
// behind has_control() and first_invisible_format(), which stop there. The escaping functions
// share one loop: escape() runs it without an effective limit, excerpt() cuts it short, and
// quote() wraps an excerpt. written() stands apart and belongs after the last output, as it turns
// a failed write into an exit status.
constexpr bool is_control(gunichar c) noexcept
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void append_escape(std::string *out, gunichar c)
{
    switch (c) {
    case '\n':
        *out += "\\n";
        return;
    case '\t':
        *out += "\\t";
        return;
    case '\r':
        *out += "\\r";
        return;
    case 0x1B:
        *out += "\\e";
        return;
    default:
        break;
    }
    char hex[16];
    if (c > 0xFF)
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
    else
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
    *out += hex;
}

// Escapes the text up to max_chars characters; *cut says whether more was left.
std::string escape_prefix(std::string_view text, std::size_t max_chars, bool *cut)
{
    std::string out;
    const char *p = text.data();
    const char *end = p + text.size();
    std::size_t chars = 0;
    for (; p < end; ++chars) {
        // Tested only while text remains, so a text of exactly max_chars characters is not cut:
        // with a limit of 3, "abc" stays whole and "abcd" yields "abc" with *cut set.
        if (chars == max_chars) {
            *cut = true;
            return out;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A byte that starts no valid character is shown by its value.
            append_escape(&out, static_cast<unsigned char>(*p));
            // Skips just the one byte, so a good character right after it survives: the bytes FF
            // 41 come out as \xffA.
            ++p;
            continue;
        }
        const char *next = g_utf8_next_char(p);
        // The backslash is doubled below so that a backslash and an n in the text cannot be taken
        // for an escaped newline.
        if (is_control(c) || is_invisible_format(c))
            append_escape(&out, c);
        else if (c == '\\')
            out += "\\\\";
        else
            out.append(p, next);
        p = next;
    }
    *cut = false;
    return out;
}

// The first character of the UTF-8 text for which found() holds; 0 for none,
// and 0 at the first byte that starts no character (for the caller's own
// check of the encoding).
gunichar first_char_where(std::string_view text, bool (*found)(gunichar))
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
            return 0;
        if (found(c))
            return c;
        p = g_utf8_next_char(p);
    }
    return 0;
}

} // namespace

std::string escape(std::string_view text)
{
    bool cut = false;
    // A text never has more characters than bytes, so this limit is out of reach and cut stays
    // false.
    return escape_prefix(text, text.size() + 1, &cut);
}

std::string excerpt(std::string_view text, std::size_t max_chars)
{
    bool cut = false;
    std::string out = escape_prefix(text, max_chars, &cut);
    // The limit counts characters of the source: escapes and the ellipsis can make the result
    // longer.
    return cut ? out + "…" : out;
}

std::string quote(std::string_view text)
{
    return "'" + excerpt(text) + "'";
}

bool has_control(std::string_view text)
{
    return first_char_where(text, is_control) != 0;
}

gunichar first_invisible_format(std::string_view text)
{
    return first_char_where(text, is_invisible_format);
}

std::size_t display_width(std::string_view text)
{
    std::size_t width = 0;
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++width;
            ++p;
            continue;
        }
        // Counts columns, not bytes or characters: "é日" is five bytes and two characters but three
        // columns wide.
        if (g_unichar_iswide(c))
            width += 2;
        else if (!g_unichar_iszerowidth(c))
            width += 1;
        p = g_utf8_next_char(p);
    }
    return width;
}

std::string pad_right(std::string_view text, std::size_t width)
{
    std::string out(text);
    const std::size_t used = display_width(text);
    // Text that is already too wide is returned whole, never cut; the test also keeps the unsigned
    // subtraction from wrapping.
    if (used < width)
        out.append(width - used, ' ');
    return out;
}

int written(int status)
{
    // The flush brings out errors still hidden in the buffer, such as a full disk; ferror catches
    // a write that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "yxptz: cannot write the output\n");
        // An earlier failure keeps its own status; only a success is turned into EXIT_FAILED.
        return status != EXIT_OK ? status : EXIT_FAILED;
    }
    return status;
}

} // namespace yxptz
