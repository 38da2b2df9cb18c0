// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz: steers pan, tilt and zoom from the command line through libyxptz.

#include <clocale>
#include <cstdio>

#include <string_view>

#include "args.h"
#include "completion.h"
#include "run.h"
#include "text.h"

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Progress lines reach a pipe as they happen, not when the command ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The bash completion's question (yxptz.bash), answered from the command
    // table alone: no library, no package.conf.
    if (argc > 1 && std::string_view(argv[1]) == "--completion-helper") {
        std::fputs(yxptz::completion_text(yxptz::complete({argv + 2, argv + argc})).c_str(),
                   stdout);
        return yxptz::written(yxptz::EXIT_OK);
    }

    yxptz::Command command;
    std::string text;
    std::string hint;
    switch (yxptz::parse_command_line(argc, argv, &command, &text, &hint)) {
    case yxptz::ParseResult::help:
        std::fputs(text.c_str(), stdout);
        return yxptz::written(yxptz::EXIT_OK);
    case yxptz::ParseResult::usage_error:
        return yxptz::report_usage(text, hint, command.json);
    case yxptz::ParseResult::run:
        break;
    }
    return yxptz::written(yxptz::run_command(command));
}
