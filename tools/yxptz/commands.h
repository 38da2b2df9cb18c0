// Runs a parsed command against the library.
#ifndef YXPTZ_CLI_COMMANDS_H
#define YXPTZ_CLI_COMMANDS_H

#include "args.h"

namespace yxptz_cli
{

// Starts the library, runs the command, shuts down; returns the exit status.
int run_command(const Command &command);

// The tour of yxptz demo; starts and shuts down the library itself.
int run_demo(const Command &command);

} // namespace yxptz_cli

#endif
