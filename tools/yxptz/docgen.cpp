// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Writes the man page or the bash completion of yxptz to standard output.
#include <cstdio>
#include <string_view>

#include "table.h"

int main(int argc, char **argv)
{
    const std::string_view what = argc == 2 ? argv[1] : "";
    if (what != "man" && what != "bash") {
        std::fputs("usage: yxptz-docgen man|bash\n", stderr);
        return 2;
    }
    const std::string text = what == "man" ? yxptz::man_page() : yxptz::bash_completion();
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
