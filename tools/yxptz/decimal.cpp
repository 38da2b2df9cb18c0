// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "decimal.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace yxptz
{
namespace
{

constexpr bool is_digit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Beyond this many units no range of the command can be met.
constexpr std::uint64_t WHOLE_LIMIT = 1000000000000ULL;

// How the remaining fraction, given as decimal digits, compares with one half.
int compare_with_half(const std::vector<std::uint8_t> &digits) noexcept
{
    if (digits.empty() || digits[0] < 5)
        return -1;
    if (digits[0] > 5)
        return 1;
    for (std::size_t k = 1; k < digits.size(); ++k) {
        if (digits[k] != 0)
            return 1;
    }
    return 0;
}

} // namespace

ParseStatus decimal_to_scaled(std::string_view text, std::uint32_t scale, std::int64_t min,
                              std::int64_t max, std::int64_t *out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    std::uint64_t whole = 0;
    bool huge = false;
    std::size_t digit_count = 0;
    for (; i < text.size() && is_digit(text[i]); ++i, ++digit_count) {
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (whole > WHOLE_LIMIT) {
            huge = true;
            whole = WHOLE_LIMIT;
        }
    }

    std::vector<std::uint8_t> fraction;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i, ++digit_count)
            fraction.push_back(static_cast<std::uint8_t>(text[i] - '0'));
    }
    if (digit_count == 0 || i != text.size() || scale == 0)
        return ParseStatus::malformed;
    if (huge)
        return ParseStatus::out_of_range;

    // fraction * scale by long multiplication from the last digit: the carry
    // out of the first digit is the whole part of the product, the digits
    // left behind are its fraction.
    std::uint64_t carry = 0;
    for (std::size_t k = fraction.size(); k-- > 0;) {
        const std::uint64_t v = fraction[k] * static_cast<std::uint64_t>(scale) + carry;
        fraction[k] = static_cast<std::uint8_t>(v % 10);
        carry = v / 10;
    }

    // A product beyond 64 bits lies outside every range an int64 can name.
    std::uint64_t magnitude = 0;
    const std::uint64_t round_up = compare_with_half(fraction) >= 0 ? 1 : 0;
    if (__builtin_mul_overflow(whole, std::uint64_t{scale}, &magnitude) ||
        __builtin_add_overflow(magnitude, carry + round_up, &magnitude))
        return ParseStatus::out_of_range;
    constexpr std::uint64_t INT64_MAGNITUDE = std::uint64_t{1} << 63;
    if (magnitude > INT64_MAGNITUDE - (negative ? 0 : 1))
        return ParseStatus::out_of_range;
    const std::int64_t value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max)
        return ParseStatus::out_of_range;
    *out = value;
    return ParseStatus::ok;
}

ParseStatus fixed_from_decimal_nearest(std::string_view text, Range range, YXPTZFixed *out)
{
    std::int64_t value = 0;
    const ParseStatus status = decimal_to_scaled(text, 65536, range.min, range.max, &value);
    if (status == ParseStatus::ok)
        *out = static_cast<YXPTZFixed>(value);
    return status;
}

ParseStatus fixed_from_json_number_nearest(std::string_view text, Range range, YXPTZFixed *out)
{
    // The grammar first: sign, whole part without leading zeros, fraction,
    // exponent.
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    const std::size_t whole_start = i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else
        while (i < text.size() && is_digit(text[i]))
            ++i;
    const std::string_view whole = text.substr(whole_start, i - whole_start);
    if (whole.empty())
        return ParseStatus::malformed;
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        const std::size_t start = ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        fraction = text.substr(start, i - start);
        if (fraction.empty())
            return ParseStatus::malformed;
    }
    // The exponent, held within a bound that is far beyond any digit count
    // the text can have, so that it never wraps.
    constexpr std::int64_t EXPONENT_BOUND = std::int64_t{1} << 40;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponent_negative = text[i++] == '-';
        const std::size_t start = i;
        for (; i < text.size() && is_digit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), EXPONENT_BOUND);
        if (i == start)
            return ParseStatus::malformed;
        if (exponent_negative)
            exponent = -exponent;
    }
    if (i != text.size())
        return ParseStatus::malformed;

    // The significant digits and where the point stands among them: the
    // value is 0.digits times ten to the point.
    std::string digits = std::string(whole) + std::string(fraction);
    const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, lead);
    digits.erase(digits.find_last_not_of('0') + 1);
    std::int64_t point =
        static_cast<std::int64_t>(whole.size()) - static_cast<std::int64_t>(lead) + exponent;

    // As plain decimal text. No 16.16 range reaches 10^12 (the type ends at
    // 32768), and below 10^-12 everything rounds to 0 (half a step is
    // 7.6e-6), so the text needs no more than the digits and a few zeros.
    std::string plain = negative ? "-" : "";
    if (digits.empty()) {
        plain += "0";
    } else if (point > 12) {
        return ParseStatus::out_of_range;
    } else if (point < -12) {
        plain += "0";
    } else if (point <= 0) {
        plain += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else {
        const auto whole_digits = static_cast<std::size_t>(point);
        if (digits.size() < whole_digits)
            digits.append(whole_digits - digits.size(), '0');
        plain += digits.substr(0, whole_digits);
        if (digits.size() > whole_digits)
            plain += "." + digits.substr(whole_digits);
    }
    return fixed_from_decimal_nearest(plain, range, out);
}

ParseStatus parse_integer(std::string_view text, std::int64_t min, std::int64_t max,
                          std::int64_t *out)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        return ParseStatus::malformed;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (!is_digit(text[k]))
            return ParseStatus::malformed;
    }
    return decimal_to_scaled(text, 1, min, max, out);
}

std::string format_fixed(YXPTZFixed value, int decimals)
{
    static constexpr std::int64_t POWERS[] = {1, 10, 100, 1000, 10000, 100000};
    decimals = decimals < 0 ? 0 : decimals > 5 ? 5 : decimals;
    const std::int64_t unit = POWERS[decimals];
    const bool negative = value < 0;
    const std::int64_t magnitude =
        negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    const std::int64_t steps = (magnitude * unit + 32768) / 65536;

    char text[32];
    std::snprintf(text, sizeof text, "%s%lld", negative && steps != 0 ? "-" : "",
                  static_cast<long long>(steps / unit));
    std::string result(text);
    if (decimals == 0 || steps % unit == 0)
        return result;
    std::snprintf(text, sizeof text, ".%0*lld", decimals, static_cast<long long>(steps % unit));
    result += text;
    while (result.back() == '0')
        result.pop_back();
    return result;
}

std::string format_micros(gint64 micros)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" G_GINT64_FORMAT ".%06d", micros / 1000000,
                  static_cast<int>(micros % 1000000));
    return text;
}

} // namespace yxptz
