// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Writes the man page of yxptz to standard output.
#include <cstdio>
#include <string_view>

#include "table.h"

int main(int argc, char **argv)
{
    const std::string_view what = argc == 2 ? argv[1] : "";
    if (what != "man") {
        std::fputs("usage: yxptz-docgen man\n", stderr);
        return 2;
    }
    const std::string text = yxptz::man_page();
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
