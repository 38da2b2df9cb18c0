// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Text that reaches the terminal: arguments and names quoted safely in
// messages, names padded by the columns they take, and the exit status of
// output that could not be written.
#ifndef YXPTZ_TOOLS_TEXT_H
#define YXPTZ_TOOLS_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include <glib.h>

namespace yxptz
{

// How many characters of an argument a message quotes before "…".
inline constexpr std::size_t EXCERPT_CHARS = 32;

// The characters that change how the text around them is shown without
// being seen themselves: every Bidi_Control character (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069), the line and paragraph
// separators U+2028 and U+2029, and U+FEFF.
constexpr bool is_invisible_format(gunichar c) noexcept
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// text with every control character (C0, DEL, C1), every invisible format
// character and every byte that is not UTF-8 written as an escape (\n, \t,
// \e, \x9b, \u200e, …), and a backslash doubled, so that nothing in it
// acts on a terminal or reorders what follows.
std::string escape(std::string_view text);

// escape(text), cut after max_chars characters with "…" when longer.
std::string excerpt(std::string_view text, std::size_t max_chars = EXCERPT_CHARS);

// excerpt(text) in single quotes, as messages quote an argument.
std::string quote(std::string_view text);

// True when the UTF-8 text holds a control character: C0, DEL or C1.
bool has_control(std::string_view text);

// The first invisible format character of the UTF-8 text; 0 for none.
gunichar first_invisible_format(std::string_view text);

// The columns the UTF-8 text takes on a terminal: wide characters two,
// combining marks none.
std::size_t display_width(std::string_view text);

// text followed by spaces up to width columns (nothing when wider).
std::string pad_right(std::string_view text, std::size_t width);

// A program's exit status once its standard output is flushed: output that
// could not be written is a failure too (said on standard error).
int written(int status);

} // namespace yxptz

#endif
