// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Runs a parsed command: picks its package.conf, starts the library when
// its row asks for a session, runs its handler, shuts down.
#ifndef YXPTZ_CLI_RUN_H
#define YXPTZ_CLI_RUN_H

#include <string>

#include "args.h"

namespace yxptz
{

// Returns the exit status.
int run_command(const Command &command);

// Reports a usage error (exit status EXIT_USAGE): the message on standard
// error and, when the command line asks for --json, the error object on
// standard output; hint, the pointer to the relevant help, after it.
int report_usage(const std::string &message, const std::string &hint, bool json);

} // namespace yxptz

#endif
