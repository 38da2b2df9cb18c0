// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view in a command built without it (YXPTZ_BUILD_VIEW=OFF): says how
// to get it.
#include <glib.h>

#include "view.h"

namespace yxptz::view
{

int run(const ViewOptions &)
{
    g_printerr("yxptz view: this yxptz is built without its view; install libsoup-3.0-dev "
               "(scripts/setup.sh build) and configure with "
               "-DYXPTZ_BUILD_VIEW=ON\n");
    return 1;
}

} // namespace yxptz::view
