// Text that reaches the terminal: arguments and names quoted safely in
// messages, and names padded by the columns they take.
#ifndef YXPTZ_CLI_TEXT_H
#define YXPTZ_CLI_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace yxptz
{

// How many characters of an argument a message quotes before "…".
inline constexpr std::size_t EXCERPT_CHARS = 32;

// text with every control character (C0, DEL, C1) and every byte that is
// not UTF-8 written as an escape (\n, \t, \e, \x9b, …), and a backslash
// doubled, so that nothing in it acts on a terminal.
std::string escape(std::string_view text);

// escape(text), cut after max_chars characters with "…" when longer.
std::string excerpt(std::string_view text, std::size_t max_chars = EXCERPT_CHARS);

// excerpt(text) in single quotes, as messages quote an argument.
std::string quote(std::string_view text);

// True when the UTF-8 text holds a control character: C0, DEL or C1.
bool has_control(std::string_view text);

// The columns the UTF-8 text takes on a terminal: wide characters two,
// combining marks none.
std::size_t display_width(std::string_view text);

// text followed by spaces up to width columns (nothing when wider).
std::string pad_right(std::string_view text, std::size_t width);

} // namespace yxptz

#endif
