// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The 16.16 helpers, bit for bit: the numeric table, an exhaustive sweep of
// the float conversion where single-precision rounding matters most, and a
// random sample of every exponent against an integer-only formulation.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/fixed.h"

using namespace yxptz;

namespace
{

constexpr YXPTZFixed raw(std::uint32_t bits)
{
    return static_cast<YXPTZFixed>(bits);
}

// float_to_fixed by exact integer arithmetic: |f| * 65536 + 0.5 rounded to 24
// significant bits (ties to even), truncated, signed, saturated. No floating
// point operation takes part, so it shares no rounding with the helper.
YXPTZFixed reference_float_to_fixed(float f)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    const bool negative = bits >> 31;
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0xFF)
        return fraction != 0 ? 0 : (negative ? INT32_MIN : INT32_MAX);
    if (biased == 0 && fraction == 0)
        return 0; // +0.0 and -0.0: 0 - 0.5 truncates to 0
    const std::uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
    const int exponent = (biased == 0 ? 1 : biased) - 127 - 23; // |f| = mantissa * 2^exponent
    // |f| >= 2^15: the product reaches 2^31 and saturates (for -32768.0 the
    // truncation gives INT32_MIN, the same word).
    if (mantissa != 0 && exponent + 16 + 63 - std::countl_zero(mantissa) >= 31)
        return negative ? INT32_MIN : INT32_MAX;
    // |t| < 2^-14: t + 0.5 stays below 1 and truncates to 0.
    if (exponent + 16 + 63 - std::countl_zero(mantissa) < -14)
        return 0;
    // Exact value of |t| + 0.5, scaled by 2^scale: the lowest bit of either
    // term becomes bit 0. The lowest bit of |t| is at least 2^-37 here and its
    // highest at most 23 bits above it, so the sum fits in 64 bits.
    const int scale = std::max(1, -(exponent + 16));
    std::uint64_t v = static_cast<std::uint64_t>(mantissa) << (exponent + 16 + scale);
    v += std::uint64_t{1} << (scale - 1);
    // Round to 24 significant bits, ties to even.
    const int length = 64 - std::countl_zero(v);
    if (length > 24) {
        const int drop = length - 24;
        const std::uint64_t unit = std::uint64_t{1} << drop;
        const std::uint64_t rest = v & (unit - 1);
        const std::uint64_t half = unit >> 1;
        v -= rest;
        if (rest > half || (rest == half && ((v >> drop) & 1)))
            v += unit;
    }
    const std::uint64_t whole = v >> scale;
    if (whole >= (1ull << 31))
        return negative ? INT32_MIN : INT32_MAX;
    return negative ? -static_cast<YXPTZFixed>(whole) : static_cast<YXPTZFixed>(whole);
}

struct MulCase {
    YXPTZFixed a, b, expected;
};

TEST(FixedMul, Table)
{
    const MulCase cases[] = {
        {raw(0x00008000), FIXED_360, raw(0x00B40000)}, // 0.5 turn is 180 degrees
        {raw(0x00004000), FIXED_360, raw(0x005A0000)},
        {raw(0xFFFFC000), FIXED_360, raw(0xFFA60000)},
        {raw(0x00008000), FIXED_100, raw(0x00320000)},
        {raw(0x00010000), FIXED_9999, raw(0x270F0000)},
        {1, raw(0x00008000), 1}, // exact halves round towards +infinity
        {3, raw(0x00008000), 2},
        {-1, raw(0x00008000), 0},
        {-3, raw(0x00008000), -1},
        {raw(0x7FFFFFFF), FIXED_100, raw(0xFFFFFF9C)}, // wraps
        {raw(0x00010000), ZOOM_SCALE_NO_PTZ, -1},
        {raw(0x00008000), ZOOM_SCALE_NO_PTZ, 0},
        {raw(0xFFFF0000), ZOOM_SCALE_NO_PTZ, 1},
        {raw(0x00640000), FIXED_360, raw(0x8CA00000)},
        {raw(0x80000000), raw(0x80000000), 0}, // 2^62 >> 16 keeps only zero low bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixed_mul(c.a, c.b), c.expected) << std::hex << c.a << " * " << c.b;
}

TEST(FixedDiv, Table)
{
    const MulCase cases[] = {
        {raw(0x00B40000), FIXED_360, raw(0x00008000)},
        {raw(0xFF4C0000), FIXED_360, raw(0xFFFF8000)},
        {raw(0x005A0000), FIXED_360, raw(0x00004000)},
        {raw(0x270F0000), FIXED_9999, raw(0x00010000)},
        {int_to_fixed(5000), FIXED_9999, raw(0x00008003)},
        {int_to_fixed(5000), FIXED_19999, raw(0x00004001)},
        {1, raw(0x00020000), 1}, // exact halves round away from zero
        {-1, raw(0x00020000), -1},
        {1, raw(0xFFFE0000), -1},
        {-1, raw(0xFFFE0000), 1},
        {3, raw(0x00020000), 2},
        {-3, raw(0x00020000), -2},
        {1, raw(0x00030000), 0},
        {2, raw(0x00030000), 1},
        {raw(0x13880000), ZOOM_SCALE_NO_PTZ, 0},
        {int_to_fixed(9999), FIXED_9999, raw(0x00010000)},
        {int_to_fixed(4999), FIXED_9999, raw(0x00007FFD)},
        {int_to_fixed(10000), FIXED_19999, raw(0x00008002)},
        {raw(0x80000000), ZOOM_SCALE_NO_PTZ, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixed_div(c.a, c.b), c.expected) << std::hex << c.a << " / " << c.b;
}

TEST(FixedDiv, EveryWholeZoomStepOverMinusOneIsZero)
{
    for (std::int32_t step = -40000; step <= 40000; ++step)
        ASSERT_EQ(fixed_div(int_to_fixed(step), ZOOM_SCALE_NO_PTZ), 0) << step;
}

TEST(FloatToFixed, Table)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float f;
        YXPTZFixed expected;
    } cases[] = {
        {1.5f, raw(0x00018000)},
        {-1.5f, raw(0xFFFE8000)},
        {180.0f, raw(0x00B40000)},
        {0.1f, raw(0x0000199A)},
        {-0.1f, raw(0xFFFFE666)},
        {std::ldexp(1.0f, -17), 1},
        {-std::ldexp(1.0f, -17), -1},
        {0.0f, 0},
        {-0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {32768.0f, INT32_MAX},
        {inf, INT32_MAX},
        {-32768.0f, INT32_MIN},
        {-40000.0f, INT32_MIN},
        {-inf, INT32_MIN},
        {128.0f + std::ldexp(1.0f, -16), raw(0x00800002)}, // single-precision step
        {std::ldexp(0.5f - std::ldexp(1.0f, -25), -16), 1},
        {-std::ldexp(0.5f - std::ldexp(1.0f, -25), -16), -1},
        {90.0f, raw(0x005A0000)},
        {12.34f, raw(0x000C570A)},
        {std::numeric_limits<float>::denorm_min(), 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(float_to_fixed(c.f), c.expected) << c.f;
        EXPECT_EQ(reference_float_to_fixed(c.f), c.expected) << "reference, " << c.f;
    }
}

TEST(FloatToFixed, IsAConstantExpression)
{
    static_assert(float_to_fixed(1.5f) == 0x00018000);
    static_assert(float_to_fixed(128.0f + 1.0f / 65536.0f) == 0x00800002);
    static_assert(fixed_mul(3, 0x8000) == 2 && fixed_div(-3, 0x20000) == -2);
}

TEST(FloatToFixed, EveryFloatFrom128To256)
{
    const std::uint32_t first = std::bit_cast<std::uint32_t>(128.0f);
    const std::uint32_t last = std::bit_cast<std::uint32_t>(256.0f);
    std::uint64_t mismatches = 0;
    for (std::uint32_t bits = first; bits < last; ++bits) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float f = std::bit_cast<float>(bits | sign);
            if (float_to_fixed(f) != reference_float_to_fixed(f) && mismatches++ < 5)
                ADD_FAILURE() << "f=" << f << " got " << float_to_fixed(f) << " expected "
                              << reference_float_to_fixed(f);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(FloatToFixed, RandomSampleOfEveryExponent)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFF);
    std::uint64_t mismatches = 0;
    for (std::uint32_t exponent = 0; exponent <= 0xFF; ++exponent) {
        for (int i = 0; i < 20000; ++i) {
            const std::uint32_t sign = (i & 1) ? 0x80000000u : 0;
            const float f = std::bit_cast<float>(sign | (exponent << 23) | fraction(random));
            if (float_to_fixed(f) != reference_float_to_fixed(f) && mismatches++ < 5)
                ADD_FAILURE() << "bits=" << std::hex << std::bit_cast<std::uint32_t>(f);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(IntegerThroughFloat, Table)
{
    const struct {
        std::int32_t i;
        YXPTZFixed expected;
    } cases[] = {
        {90, raw(0x005A0000)},
        {-90, raw(0xFFA60000)},
        {32767, raw(0x7FFF0000)},
        {32768, INT32_MAX},
        {-32768, INT32_MIN},
        {-32769, INT32_MIN},
        {-170, raw(0xFF560000)},
        {170, raw(0x00AA0000)},
        {INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN},
        {0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int_through_float_to_fixed(c.i), c.expected) << c.i;
    for (std::int32_t i = -32768; i <= 32767; ++i)
        ASSERT_EQ(int_through_float_to_fixed(i), static_cast<YXPTZFixed>(i * 65536)) << i;
}

TEST(IntToFixed, Table)
{
    EXPECT_EQ(int_to_fixed(9999), raw(0x270F0000));
    EXPECT_EQ(int_to_fixed(19999), raw(0x4E1F0000));
    EXPECT_EQ(int_to_fixed(-1), raw(0xFFFF0000));
    EXPECT_EQ(int_to_fixed(40000), raw(0x9C400000));
    EXPECT_EQ(int_to_fixed(5000), raw(0x13880000));
}

} // namespace
