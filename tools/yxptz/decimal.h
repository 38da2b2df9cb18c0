// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Exact decimal text to and from scaled integers, for the command's number
// arguments, the numbers of the view's requests and the output of both. The
// text is read digit by digit, never through a float, so every input
// converts to the nearest step of the scale; an exact half rounds away from
// zero.
#ifndef YXPTZ_TOOLS_DECIMAL_H
#define YXPTZ_TOOLS_DECIMAL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "records.h"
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

// A 16.16 value in range from decimal text as decimal_to_scaled() reads it:
// the nearest 1/65536, an exact half away from zero.
ParseStatus fixed_from_decimal_nearest(std::string_view text, Range range, YXPTZFixed *out);

// A 16.16 value in range from the text of a JSON number (RFC 8259:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, exponents of any length),
// read exactly and rounded as fixed_from_decimal_nearest() does: "1.5e1",
// "15" and "150E-1" are the same word. Values beyond the range, however
// large, are out_of_range; nothing wraps. *out is written only on ok.
ParseStatus fixed_from_json_number_nearest(std::string_view text, Range range, YXPTZFixed *out);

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

} // namespace yxptz

#endif
