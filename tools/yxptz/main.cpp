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
    // Progress lines reach a pipe as they happen, not when the command ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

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
    const int status = yxptz_cli::run_command(command);
    // Output that could not be written is a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "yxptz: cannot write the output\n");
        return status != yxptz_cli::EXIT_OK ? status : yxptz_cli::EXIT_FAILED;
    }
    return status;
}
