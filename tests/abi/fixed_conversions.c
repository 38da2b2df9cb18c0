/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* The header's fixed-point conversions, as an application calls them:
 * compiled as C99 here and as C++ through fixed_conversions.cpp. Prints each
 * failing case and exits 1 when any fails. */
#include <math.h>
#include <stdio.h>

#include "yxptz.h"

/* Constant expressions: usable where a static initializer needs one. */
static const YXPTZFixed fixed_45 = YX_PTZ_FIXED_FROM_INT(45);
/* The bottom of the range: -32768 * 65536 is exactly G_MININT32, so the macro must get there
   without overflowing. main checks the value. */
static const YXPTZFixed fixed_lowest = YX_PTZ_FIXED_FROM_INT(-32768);

struct from_double_case {
    double value;
    /* Wider than the 32-bit result, so the comparison in main is made in 64 bits and -0x80000000LL
       can be written directly. */
    gint64 expected;
    const char *what;
};

/* One step is 1/65536, so 0.1 is 6553.6 steps and rounds to 6554, or 0x199A. Results stop at
   0x7FFFFFFE because 0x7FFFFFFF is NO_VALUE. The cases just inside half a step catch a conversion
   that adds 0.5 and truncates: in double arithmetic that sum rounds up to 1.0. */
static const struct from_double_case from_double_cases[] = {
    {0.0, 0, "zero"},
    {-0.0, 0, "negative zero"},
    {1.0, 0x00010000, "one"},
    {-1.0, -0x00010000, "minus one"},
    {45.0, 45 * 65536, "whole degrees"},
    {-10.5, -(10 * 65536 + 32768), "a half degree below zero"},
    {0.1, 0x199A, "0.1 rounds up to the nearest step"},
    {-0.1, -0x199A, "-0.1 rounds down to the nearest step"},
    {0.5 / 65536, 1, "half a step rounds away from zero"},
    {-0.5 / 65536, -1, "minus half a step rounds away from zero"},
    {2.5 / 65536, 3, "two and a half steps: away from zero, not to even"},
    {-2.5 / 65536, -3, "minus two and a half steps"},
    {(0.5 - 0x1p-54) / 65536, 0, "just below half a step"},
    {(-0.5 + 0x1p-54) / 65536, 0, "just above minus half a step"},
    {0x1p-1074, 0, "the smallest subnormal"},
    {32767.0, 0x7FFF0000, "the largest whole number"},
    {2147483645.0 / 65536, 0x7FFFFFFD, "two steps below the top"},
    {2147483645.5 / 65536, 0x7FFFFFFE, "rounds up to the top step"},
    {2147483646.0 / 65536, 0x7FFFFFFE, "the top step itself"},
    {2147483647.0 / 65536, 0x7FFFFFFE, "the value of NO_VALUE saturates below it"},
    {32768.0, 0x7FFFFFFE, "just past the range"},
    {1e300, 0x7FFFFFFE, "far past the range"},
    {-32768.0, -0x80000000LL, "the lowest value"},
    {-2147483647.0 / 65536, -0x7FFFFFFF, "one step above the lowest"},
    {-2147483647.5 / 65536, -0x80000000LL, "rounds down to the lowest"},
    {-2147483648.5 / 65536, -0x80000000LL, "just below the range"},
    {-1e300, -0x80000000LL, "far below the range"},
};

int main(void)
{
    int failures = 0;
    size_t i;
    gint64 n;
    /* Infinities saturate at the same ends as large finite values; NaN gives 0 whatever its sign
       bit. */
    const struct from_double_case special[] = {
        {INFINITY, 0x7FFFFFFE, "infinity"},
        {-INFINITY, -0x80000000LL, "minus infinity"},
        {NAN, 0, "NaN"},
        {-NAN, 0, "NaN with the sign bit"},
    };

    /* One index runs over both arrays: past the end of the first table it continues at special[0]. */
    for (i = 0; i < G_N_ELEMENTS(from_double_cases) + G_N_ELEMENTS(special); i++) {
        const struct from_double_case *c = i < G_N_ELEMENTS(from_double_cases)
                                               ? &from_double_cases[i]
                                               : &special[i - G_N_ELEMENTS(from_double_cases)];
        YXPTZFixed got = yx_ptz_fixed_from_double(c->value);
        if (got != c->expected) {
            /* 17 significant digits identify a double exactly, so neighbouring cases stay
               distinguishable in the output. */
            printf("yx_ptz_fixed_from_double(%.17g) (%s) = %" G_GINT32_FORMAT
                   ", expected %" G_GINT64_FORMAT "\n",
                   c->value, c->what, got, c->expected);
            failures++;
        }
    }

    /* Every whole number of the range, and back. */
    for (n = -32768; n <= 32767; n++) {
        YXPTZFixed fixed = YX_PTZ_FIXED_FROM_INT(n);
        /* Exact comparison is right here, since a double holds any 32-bit step count divided by
           65536 without rounding. For n = 45 the fixed value must be 0x002D0000 and convert to
           45.0 and back. */
        if (fixed != n * 65536 || YX_PTZ_FIXED_TO_DOUBLE(fixed) != (double)n ||
            yx_ptz_fixed_from_double((double)n) != fixed) {
            printf("whole number %" G_GINT64_FORMAT
                   ": YX_PTZ_FIXED_FROM_INT gives %" G_GINT32_FORMAT "\n",
                   n, fixed);
            failures++;
        }
    }

    /* Every value but NO_VALUE survives the way through a double. */
    {
        /* Both ends of the range, the steps next to zero and one half. NO_VALUE is absent because
           it would come back as 0x7FFFFFFE. */
        const YXPTZFixed values[] = {G_MININT32, -0x7FFFFFFF, -1, 1, 0x8000, 0x7FFFFFFE};
        for (i = 0; i < G_N_ELEMENTS(values); i++) {
            if (yx_ptz_fixed_from_double(YX_PTZ_FIXED_TO_DOUBLE(values[i])) != values[i]) {
                printf("%" G_GINT32_FORMAT " does not survive a double\n", values[i]);
                failures++;
            }
        }
    }
    /* 0x8000 is 32768 steps, exactly one half. */
    if (YX_PTZ_FIXED_TO_DOUBLE(0x8000) != 0.5 || YX_PTZ_FIXED_TO_DOUBLE(G_MININT32) != -32768.0) {
        printf("YX_PTZ_FIXED_TO_DOUBLE is not exact\n");
        failures++;
    }
    if (fixed_45 != 0x002D0000 || fixed_lowest != G_MININT32) {
        printf("YX_PTZ_FIXED_FROM_INT in a static initializer\n");
        failures++;
    }
    /* Failures are counted, not returned at once, so one run prints them all. */
    return failures == 0 ? 0 : 1;
}
