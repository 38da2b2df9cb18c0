// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Every target is built with 64-bit file offsets, sizes and inode numbers, and
// with a 64-bit time_t: on a 32-bit target without them, stat() fails with
// EOVERFLOW on file systems with 64-bit inode numbers, and times end in 2038.
// Compiling this file is the test.
#include <ctime>

#include <sys/stat.h>
#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "built without 64-bit file offsets");
static_assert(sizeof(ino_t) == 8, "built without 64-bit inode numbers");
static_assert(sizeof(static_cast<struct stat *>(nullptr)->st_size) == 8);
static_assert(sizeof(time_t) == 8, "built with a 32-bit time_t");
