// The one vocabulary for 16.16 values in the tools. Each converter says in
// its name how it rounds; the readers of decimal and JSON number text, which
// round the same way, are in decimal.h. The library's own conversions (what
// it does with the service's values) are its business and not used here.
//
// include/yxptz.h is to gain YX_PTZ_FIXED_FROM_INT, YX_PTZ_FIXED_TO_DOUBLE and
// yx_ptz_fixed_from_double with these same results; each body below then
// becomes a call of it, and tests/cli (Fixed.EveryConverterOnTheSameInputs)
// holds them to the results listed here.
#ifndef YXPTZ_TOOLS_FIXED_H
#define YXPTZ_TOOLS_FIXED_H

#include <cmath>
#include <cstdint>
#include <optional>

#include "yxptz.h"

namespace yxptz
{

inline constexpr YXPTZFixed FIXED_ONE = 0x10000;

// The whole number i: exact from -32768 to 32767; beyond, the high bits are
// lost. The one integer conversion of the tools.
constexpr YXPTZFixed fixed_from_int(gint32 i) noexcept
{
    return static_cast<YXPTZFixed>(static_cast<std::uint32_t>(i) << 16);
}

// The exact value of a word (every word is a double).
constexpr double fixed_to_double(YXPTZFixed value) noexcept
{
    return static_cast<double>(value) / 65536.0;
}

// The word nearest to value, an exact half away from zero; NaN gives 0, and
// values beyond the type saturate at 0x80000000 and 0x7FFFFFFE (never
// YX_PTZ_MOVEMENT_NO_VALUE).
inline YXPTZFixed fixed_from_double_nearest(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // Times 65536 only moves the exponent, and std::round rounds halves away
    // from zero without a step in between, so the result is exact.
    const double steps = std::round(value * 65536.0);
    if (steps <= -2147483648.0)
        return INT32_MIN;
    if (steps >= 2147483646.0)
        return INT32_MAX - 1;
    return static_cast<YXPTZFixed>(steps);
}

// The word nearest to value, an exact half away from zero; nothing for NaN
// and for values the type cannot hold, so that every architecture gives the
// same answer.
inline std::optional<YXPTZFixed> fixed_from_float_nearest(float value) noexcept
{
    const double steps = std::round(static_cast<double>(value) * 65536.0);
    if (!(steps >= -2147483648.0 && steps <= 2147483647.0))
        return std::nullopt;
    return static_cast<YXPTZFixed>(steps);
}

} // namespace yxptz

#endif
