// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The one vocabulary for 16.16 values in the tools. Each converter says in
// its name how it rounds; the readers of decimal and JSON number text, which
// round the same way, are in decimal.h. The library's own conversions (what
// it does with the service's values) are its business and not used here.
//
// The first three are the header's own conversions for applications
// (YX_PTZ_FIXED_FROM_INT, YX_PTZ_FIXED_TO_DOUBLE, yx_ptz_fixed_from_double),
// so that the tools round as an application does; tests/cli
// (Fixed.EveryConverterOnTheSameInputs) holds them to the results listed
// here.
#ifndef YXPTZ_TOOLS_FIXED_H
#define YXPTZ_TOOLS_FIXED_H

#include <cmath>
#include <cstdint>
#include <optional>

#include "yxptz.h"

namespace yxptz
{

inline constexpr YXPTZFixed FIXED_ONE = 0x10000;

// The whole number i, for i from -32768 to 32767 (a multiplication, so a
// value beyond is an error that the compiler reports in a constant). The one
// integer conversion of the tools.
constexpr YXPTZFixed fixed_from_int(gint32 i) noexcept
{
    return YX_PTZ_FIXED_FROM_INT(i);
}

// The exact value of a word (every word is a double).
constexpr double fixed_to_double(YXPTZFixed value) noexcept
{
    return YX_PTZ_FIXED_TO_DOUBLE(value);
}

// The word nearest to value, an exact half away from zero; NaN gives 0, and
// values beyond the type saturate at 0x80000000 and 0x7FFFFFFE (never
// YX_PTZ_MOVEMENT_NO_VALUE).
inline YXPTZFixed fixed_from_double_nearest(double value) noexcept
{
    return yx_ptz_fixed_from_double(value);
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
