// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The handlers of the command table's rows: each runs its command, gives
// its result or failure to out and returns the exit status. A row with
// Library::session gets a started session; one with Library::none an
// unstarted one, to start or not as it needs.
#ifndef YXPTZ_CLI_COMMANDS_H
#define YXPTZ_CLI_COMMANDS_H

#include "args.h"

namespace yxptz
{

class Session;
class Output;

#define YXPTZ_COMMAND(id, word, action_word, positional, options, check, library, conf, handler,   \
                      brief, summary)                                                              \
    int handler(Session &session, const Command &command, Output &out);
#include "table.def"
#undef YXPTZ_COMMAND

} // namespace yxptz

#endif
