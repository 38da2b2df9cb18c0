// Exact decimal text to and from scaled integers, for the command's number
// arguments and its output. The text is read digit by digit, never through a
// float, so every input converts to the nearest step of the scale; an exact
// half rounds away from zero.
#ifndef YXPTZ_CLI_DECIMAL_H
#define YXPTZ_CLI_DECIMAL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "yxptz.h"

namespace yxptz
{

enum class ParseStatus { ok, malformed, out_of_range };

// Reads [+|-]digits[.digits] (at least one digit; no spaces, exponents or
// thousands separators) and stores the value times scale, rounded to the
// nearest integer, halves away from zero. out_of_range when the rounded
// result lies outside [min, max]; *out is written only on ok.
ParseStatus decimal_to_scaled(std::string_view text, std::uint32_t scale, std::int64_t min,
                              std::int64_t max, std::int64_t *out);

// A 16.16 value in [min, max] (raw words) from decimal text.
ParseStatus decimal_to_fixed(std::string_view text, YXPTZFixed min, YXPTZFixed max,
                             YXPTZFixed *out);

// A whole number in [min, max]: [+|-]digits only.
ParseStatus parse_integer(std::string_view text, std::int64_t min, std::int64_t max,
                          std::int64_t *out);

// The decimal text of a 16.16 value, rounded to the given number of
// decimals (0 to 5), halves away from zero, trailing zeros dropped:
// 0x00018000 is "1.5", 0xFFFF0000 is "-1". Five decimals, the default, tell
// any two values apart and read back as the same word.
std::string format_fixed(YXPTZFixed value, int decimals = 5);

// Microseconds as seconds with six decimals: 1500000 is "1.500000" (micros
// is not negative).
std::string format_micros(gint64 micros);

// The 16.16 word nearest to a float, halves away from zero; nothing for NaN
// and for values beyond the type, so that every architecture gives the same
// answer.
std::optional<YXPTZFixed> float_to_fixed(float value);

} // namespace yxptz

#endif
