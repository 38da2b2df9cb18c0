// yxptz: steers pan, tilt and zoom from the command line through libyxptz.

#include <clocale>
#include <cstdio>

#include "args.h"
#include "commands.h"
#include "ops.h"

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    yxptz_cli::Command command;
    std::string text;
    switch (yxptz_cli::parse_command_line(argc, argv, &command, &text)) {
    case yxptz_cli::ParseResult::help:
        std::fputs(text.c_str(), stdout);
        return yxptz_cli::EXIT_OK;
    case yxptz_cli::ParseResult::usage_error:
        std::fprintf(stderr, "yxptz: %s\n", text.c_str());
        return yxptz_cli::EXIT_USAGE;
    case yxptz_cli::ParseResult::run:
        break;
    }
    return yxptz_cli::run_command(command);
}
