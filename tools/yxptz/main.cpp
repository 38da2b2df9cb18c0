// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz: steers pan, tilt and zoom from the command line through libyxptz.

#include <clocale>
#include <cstdio>

#include "args.h"
#include "run.h"

namespace
{

// Output that could not be written is a failure too, of help as of a result.
int written(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "yxptz: cannot write the output\n");
        return status != yxptz::EXIT_OK ? status : yxptz::EXIT_FAILED;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Progress lines reach a pipe as they happen, not when the command ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    yxptz::Command command;
    std::string text;
    std::string hint;
    switch (yxptz::parse_command_line(argc, argv, &command, &text, &hint)) {
    case yxptz::ParseResult::help:
        std::fputs(text.c_str(), stdout);
        return written(yxptz::EXIT_OK);
    case yxptz::ParseResult::usage_error:
        return yxptz::report_usage(text, hint, command.json);
    case yxptz::ParseResult::run:
        break;
    }
    return written(yxptz::run_command(command));
}
