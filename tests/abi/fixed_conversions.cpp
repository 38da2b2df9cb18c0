// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The conversions' table, compiled as C++.
#include "fixed_conversions.c"
