// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// 16.16 fixed-point arithmetic: the rounded product and quotient, and the
// conversions of the service's floats and integers. Every value that crosses
// the library passes through these, so their rounding and overflow are part
// of the interface: products and quotients wrap, float conversions saturate.
#ifndef YXPTZ_CORE_FIXED_H
#define YXPTZ_CORE_FIXED_H

#include <cstdint>

#include "yxptz.h"

namespace yxptz
{

inline constexpr YXPTZFixed FIXED_360 = 0x01680000;   // degrees in one unit-less turn
inline constexpr YXPTZFixed FIXED_100 = 0x00640000;   // service speed of unit-less 1.0
inline constexpr YXPTZFixed FIXED_9999 = 0x270F0000;  // zoom scale, standard range
inline constexpr YXPTZFixed FIXED_19999 = 0x4E1F0000; // zoom scale, wide range
inline constexpr YXPTZFixed ZOOM_SCALE_NO_PTZ = -1;   // zoom scale of a channel without PTZ

// a * b rounded to the nearest 1/65536, halves towards +infinity; wraps.
constexpr YXPTZFixed fixed_mul(YXPTZFixed a, YXPTZFixed b) noexcept
{
    std::int64_t p = static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
    p >>= 15;
    p += 1;
    p >>= 1;
    return static_cast<YXPTZFixed>(static_cast<std::uint32_t>(p));
}

// a / b rounded to the nearest 1/65536, halves away from zero; wraps. b != 0.
constexpr YXPTZFixed fixed_div(YXPTZFixed a, YXPTZFixed b) noexcept
{
    const std::int64_t dividend = static_cast<std::int64_t>(a) * 65536;
    const std::int64_t magnitude = b < 0 ? -static_cast<std::int64_t>(b) : b;
    const std::int64_t half = (a < 0 ? -magnitude : magnitude) / 2;
    const std::int64_t q = (dividend + half) / static_cast<std::int64_t>(b);
    return static_cast<YXPTZFixed>(static_cast<std::uint32_t>(q));
}

// f * 65536 in single precision, rounded by adding +-0.5 in single precision,
// then truncated with saturation (NaN gives 0).
constexpr YXPTZFixed float_to_fixed(float f) noexcept
{
    float t = f * 65536.0f;
    if (f > 0.0f)
        t = t + 0.5f;
    else
        t = t + -0.5f;
    if (t != t)
        return 0;
    if (t >= 2147483648.0f)
        return INT32_MAX;
    if (t < -2147483648.0f)
        return INT32_MIN;
    return static_cast<YXPTZFixed>(t);
}

// A whole number of degrees from the service: through single precision.
constexpr YXPTZFixed int_through_float_to_fixed(std::int32_t i) noexcept
{
    return float_to_fixed(static_cast<float>(i));
}

// i << 16 in 32-bit arithmetic; the high bits are lost.
constexpr YXPTZFixed int_to_fixed(std::int32_t i) noexcept
{
    return static_cast<YXPTZFixed>(static_cast<std::uint32_t>(i) << 16);
}

} // namespace yxptz

#endif
