// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view in a command built without it (YXPTZ_BUILD_VIEW=OFF): says how
// to get it.
#include <cstdio>

#include "commands.h"

namespace yxptz
{

int serve_view(Session &, const Command &, Output &)
{
    std::fprintf(stderr,
                 "yxptz view: this yxptz is built without its view; install what the view "
                 "needs (scripts/setup.sh build) and configure with -DYXPTZ_BUILD_VIEW=ON\n");
    return EXIT_FAILED;
}

} // namespace yxptz
