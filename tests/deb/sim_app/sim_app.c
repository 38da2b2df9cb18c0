/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* Tells whether this process's settings give the virtual camera a manual
 * clock, through the test controls of zelmar-sim.h. */
#include <stdio.h>

#include <zelmar-sim.h>

int main(void)
{
    printf("manual clock: %s\n", zelmar_sim_clock_is_manual() ? "yes" : "no");
    return 0;
}
