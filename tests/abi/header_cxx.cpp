// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Compiled as C++: the public header's declarations have C linkage.
#include "yxptz.h"

static_assert(sizeof(YXPTZFixed) == 4);
static_assert(sizeof(YXPTZStatus) == 32);
static_assert(sizeof(YXPTZLimits) == 24);
static_assert(noexcept(yx_ptz_create(nullptr)));
// The whole-number conversion is a constant expression without overflow at
// both ends of the range (an overflow would not be a constant expression).
static_assert(YX_PTZ_FIXED_FROM_INT(-32768) == G_MININT32);
static_assert(YX_PTZ_FIXED_FROM_INT(32767) == 0x7FFF0000);
static_assert(YX_PTZ_FIXED_TO_DOUBLE(YX_PTZ_FIXED_FROM_INT(-1)) == -1.0);
static_assert(YX_PTZ_CHECK_VERSION(YX_PTZ_MAJOR_VERSION, YX_PTZ_MINOR_VERSION,
                                   YX_PTZ_MICRO_VERSION));
static_assert(!YX_PTZ_CHECK_VERSION(YX_PTZ_MAJOR_VERSION, YX_PTZ_MINOR_VERSION + 1, 0));

// g_autoptr compiles in C++ too.
int header_cxx_autoptr();
int header_cxx_autoptr()
{
    g_autoptr(YXPTZMovement) movement = nullptr;
    return movement == nullptr;
}
