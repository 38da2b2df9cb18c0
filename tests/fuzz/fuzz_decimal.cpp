// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The command's decimal reading and writing, the view's reading of JSON
// numbers, and the float conversion, against exact references.
// The input is the text to read; its first bytes, when there are enough,
// also choose a scale and a range. The reference keeps every digit in a big
// integer and finds the rounded result by its definition: the largest m
// with m - 1/2 <= |value| * scale, compared in whole numbers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decimal.h"
#include "fixed.h"
#include "fuzz_support.h"

using namespace yxptz;

namespace
{

// A non-negative whole number, little-endian 32-bit limbs.
class Big
{
  public:
    Big &mul_add(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t &limb : limbs_) {
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        return *this;
    }

    // Compares a * fa with b * fb: -1, 0 or 1.
    static int compare(const Big &a, std::uint64_t fa, const Big &b, std::uint64_t fb)
    {
        static std::vector<std::uint32_t> pa, pb;
        a.times(fa, pa);
        b.times(fb, pb);
        if (pa.size() != pb.size())
            return pa.size() < pb.size() ? -1 : 1;
        for (std::size_t i = pa.size(); i-- > 0;) {
            if (pa[i] != pb[i])
                return pa[i] < pb[i] ? -1 : 1;
        }
        return 0;
    }

  private:
    // The limbs of this * factor, without leading zeros.
    void times(std::uint64_t factor, std::vector<std::uint32_t> &out) const
    {
        // Schoolbook with the factor as two 32-bit limbs: every step fits in
        // 64 bits, on 32-bit targets too.
        out.assign(limbs_.size() + 2, 0);
        const std::uint32_t halves[2] = {static_cast<std::uint32_t>(factor),
                                         static_cast<std::uint32_t>(factor >> 32)};
        for (std::size_t j = 0; j < 2; ++j) {
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < limbs_.size(); ++i) {
                const std::uint64_t v = std::uint64_t{limbs_[i]} * halves[j] + out[i + j] + carry;
                out[i + j] = static_cast<std::uint32_t>(v);
                carry = v >> 32;
            }
            out[limbs_.size() + j] = static_cast<std::uint32_t>(carry);
        }
        while (!out.empty() && out.back() == 0)
            out.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

struct Reference {
    ParseStatus status;
    std::int64_t value = 0;
};

// The largest magnitude the reference tells apart; anything above is beyond
// every range the harness asks for.
constexpr std::uint64_t CAP = std::uint64_t{1} << 62;

Reference rounded(const Big &digits, const Big &ten_power, bool negative, std::uint32_t scale,
                  std::int64_t min, std::int64_t max);

// [+|-]digits[.digits], at least one digit, read into digits / 10^decimals.
Reference reference(std::string_view text, std::uint32_t scale, std::int64_t min, std::int64_t max)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    Big digits;
    Big ten_power;
    ten_power.mul_add(1, 1);
    std::size_t count = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits.mul_add(10, static_cast<std::uint32_t>(c - '0'));
            if (point)
                ten_power.mul_add(10, 0);
            ++count;
        } else {
            return {ParseStatus::malformed};
        }
    }
    if (count == 0 || scale == 0)
        return {ParseStatus::malformed};
    return rounded(digits, ten_power, negative, scale, min, max);
}

// digits / ten_power times scale, rounded by definition.
Reference rounded(const Big &digits, const Big &ten_power, bool negative, std::uint32_t scale,
                  std::int64_t min, std::int64_t max)
{
    // m - 1/2 <= x * scale  <=>  (2m - 1) * 10^decimals <= 2 * digits * scale
    auto fits = [&](std::uint64_t m) {
        return m == 0 || Big::compare(digits, 2ULL * scale, ten_power, 2 * m - 1) >= 0;
    };
    std::uint64_t low = 0, high = CAP; // fits(low); beyond high counts as huge
    if (fits(high))
        return {ParseStatus::out_of_range};
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(low) : static_cast<std::int64_t>(low);
    if (value < min || value > max)
        return {ParseStatus::out_of_range};
    return {ParseStatus::ok, value};
}

// A JSON number, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, read into
// digits * 10^exponent / 10^decimals; nothing (no check) for an exponent
// beyond 400 either way, which the reference would take too long to scale.
std::optional<Reference> json_reference(std::string_view text, std::int64_t min, std::int64_t max)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    i += negative ? 1 : 0;
    auto digit = [&](std::size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    Big digits;
    Big ten_power;
    ten_power.mul_add(1, 1);
    if (!digit(i))
        return Reference{ParseStatus::malformed};
    if (text[i] == '0') {
        ++i;
    } else {
        for (; digit(i); ++i)
            digits.mul_add(10, static_cast<std::uint32_t>(text[i] - '0'));
    }
    if (i < text.size() && text[i] == '.') {
        if (!digit(++i))
            return Reference{ParseStatus::malformed};
        for (; digit(i); ++i) {
            digits.mul_add(10, static_cast<std::uint32_t>(text[i] - '0'));
            ten_power.mul_add(10, 0);
        }
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponent_negative = text[i++] == '-';
        if (!digit(i))
            return Reference{ParseStatus::malformed};
        for (; digit(i); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        exponent = exponent_negative ? -exponent : exponent;
    }
    if (i != text.size())
        return Reference{ParseStatus::malformed};
    if (exponent > 400 || exponent < -400)
        return std::nullopt;
    for (long e = 0; e < exponent; ++e)
        digits.mul_add(10, 0);
    for (long e = 0; e > exponent; --e)
        ten_power.mul_add(10, 0);
    return rounded(digits, ten_power, negative, 65536, min, max);
}

std::uint32_t take32(std::string_view &bytes)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data(), sizeof v);
    bytes.remove_prefix(sizeof v);
    return v;
}

void check_scaled(std::string_view text, std::uint32_t scale, std::int64_t min, std::int64_t max)
{
    std::int64_t got = 12345;
    const ParseStatus status = decimal_to_scaled(text, scale, min, max, &got);
    const Reference want = reference(text, scale, min, max);
    const std::string shown(text.substr(0, 200));
    FUZZ_CHECK(status == want.status, "\"%s\" at scale %u in [%lld, %lld]: status %d, want %d",
               shown.c_str(), scale, static_cast<long long>(min), static_cast<long long>(max),
               static_cast<int>(status), static_cast<int>(want.status));
    if (status == ParseStatus::ok)
        FUZZ_CHECK(got == want.value, "\"%s\" at scale %u: %lld, want %lld", shown.c_str(), scale,
                   static_cast<long long>(got), static_cast<long long>(want.value));
    else
        FUZZ_CHECK(got == 12345, "\"%s\": the result was written on a failure", shown.c_str());
}

// The text of a 16.16 word with the given decimals: the exact value rounded
// to that many, halves away from zero, and five decimals read back exactly.
void check_format(YXPTZFixed word, int decimals)
{
    const std::string text = format_fixed(word, decimals);
    std::uint32_t unit = 1;
    for (int d = 0; d < decimals; ++d)
        unit *= 10;
    const Reference shown = reference(text, unit, INT64_MIN, INT64_MAX);
    const Reference exact = reference(format_fixed(word, 5), 65536, INT32_MIN, INT32_MAX);
    FUZZ_CHECK(exact.status == ParseStatus::ok && exact.value == word,
               "%d reads back as %lld from \"%s\"", word, static_cast<long long>(exact.value),
               format_fixed(word, 5).c_str());
    // |shown - word/65536 * unit| <= 1/2, a half rounded away from zero.
    const std::int64_t scaled = static_cast<std::int64_t>(word) * unit;
    const std::int64_t diff = shown.value * 65536 - scaled; // in units of 1/65536
    FUZZ_CHECK(shown.status == ParseStatus::ok && diff <= 32768 && diff >= -32768 &&
                   (diff != 32768 || word > 0) && (diff != -32768 || word < 0),
               "%d with %d decimals is \"%s\"", word, decimals, text.c_str());
    FUZZ_CHECK(text != "-0", "%d with %d decimals is \"-0\"", word, decimals);
}

// The 16.16 word nearest to a float, against double arithmetic, where
// value * 65536 and its rounding are exact.
void check_float(const char *bytes)
{
    float value = 0;
    std::memcpy(&value, bytes, sizeof value);
    const std::optional<YXPTZFixed> got = fixed_from_float_nearest(value);
    const double steps = std::round(static_cast<double>(value) * 65536.0);
    const bool fits = steps >= -2147483648.0 && steps < 2147483648.0; // false for NaN
    FUZZ_CHECK(got.has_value() == fits, "%a: %s", static_cast<double>(value),
               got ? "a word beyond the type" : "no word");
    if (fits)
        FUZZ_CHECK(*got == static_cast<YXPTZFixed>(steps), "%a: %d, want %.0f",
                   static_cast<double>(value), *got, steps);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);

    // The scales and ranges the command reads with.
    check_scaled(bytes, 65536, INT32_MIN, INT32_MAX);
    check_scaled(bytes, 1000, 0, 86400 * 1000);
    check_scaled(bytes, 1, 1, G_MAXINT32);
    YXPTZFixed fixed = 0;
    const Reference want = reference(bytes, 65536, -360 * 65536, 360 * 65536);
    const ParseStatus status =
        fixed_from_decimal_nearest(bytes, Range{-360 * 65536, 360 * 65536}, &fixed);
    FUZZ_CHECK(status == want.status && (status != ParseStatus::ok || fixed == want.value),
               "fixed_from_decimal_nearest disagrees");

    // The view's JSON number reader, exponents and all.
    if (const std::optional<Reference> json = json_reference(bytes, -360 * 65536, 360 * 65536)) {
        fixed = 12345;
        const ParseStatus got =
            fixed_from_json_number_nearest(bytes, Range{-360 * 65536, 360 * 65536}, &fixed);
        const std::string shown(bytes.substr(0, 200));
        FUZZ_CHECK(got == json->status, "JSON \"%s\": status %d, want %d", shown.c_str(),
                   static_cast<int>(got), static_cast<int>(json->status));
        FUZZ_CHECK(got == ParseStatus::ok ? fixed == json->value : fixed == 12345,
                   "JSON \"%s\": %d, want %lld", shown.c_str(), fixed,
                   static_cast<long long>(json->value));
    }

    // Any scale and range the first twelve bytes give, read from the rest;
    // the range keeps to what whole parts up to 10^12 can meet.
    if (bytes.size() >= 12) {
        std::string_view rest = bytes;
        const std::uint32_t scale = std::max(take32(rest), 1u);
        const std::int64_t limit = 1000000000000LL;
        const std::int64_t a = static_cast<std::int32_t>(take32(rest)) * 256LL % limit;
        const std::int64_t b = static_cast<std::int32_t>(take32(rest)) * 256LL % limit;
        check_scaled(rest, scale, std::min(a, b), std::max(a, b));

        std::string_view word_bytes = bytes;
        const YXPTZFixed word = static_cast<YXPTZFixed>(take32(word_bytes));
        for (int decimals = 0; decimals <= 5; ++decimals)
            check_format(word, decimals);
        check_float(word_bytes.data());
    }
    return 0;
}
