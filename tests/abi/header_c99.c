/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* Compiled as strict C99: the public header needs nothing else. */
#include "yxptz.h"

#if !YX_PTZ_CHECK_VERSION(1, 0, 0) || YX_PTZ_CHECK_VERSION(YX_PTZ_MAJOR_VERSION + 1, 0, 0)
#error "the version macros disagree with the project's version"
#endif

int header_c99_uses_types(void);

int header_c99_uses_types(void)
{
    YXPTZStatus status = {0};
    YXPTZLimits limits = {0};
    YXPTZFixed value = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed converted =
        yx_ptz_fixed_from_double(YX_PTZ_FIXED_TO_DOUBLE(YX_PTZ_FIXED_FROM_INT(1)));
    g_autoptr(YXPTZMovement) movement = NULL;
    g_autofree YXPTZStatus *queried = NULL;
    return (int)sizeof status + (int)sizeof limits + (value == 0x7FFFFFFF) +
           (converted == 0x10000) + (movement == NULL) + (queried == NULL);
}
