// Runs a parsed command against the library.
#ifndef YXPTZ_CLI_COMMANDS_H
#define YXPTZ_CLI_COMMANDS_H

#include "args.h"

namespace yxptz
{

class Session;
class Output;

// Starts the library, runs the command's handler, shuts down; returns the
// exit status.
int run_command(const Command &command);

// The handlers of the command table's rows: each runs its command on the
// started library, gives its result or failure to out and returns the exit
// status.
#define YXPTZ_COMMAND(id, word, action_word, positional, options, check, handler, brief, summary)  \
    int handler(Session &session, const Command &command, Output &out);
#include "table.def"
#undef YXPTZ_COMMAND

} // namespace yxptz

#endif
