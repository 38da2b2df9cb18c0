// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The command line of yxptz, read into a Command without touching the
// library: everything a command needs is checked here, so that a usage error
// changes nothing.
#ifndef YXPTZ_CLI_ARGS_H
#define YXPTZ_CLI_ARGS_H

#include <string>
#include <vector>

#include "table.h"
#include "values.h"
#include "yxptz.h"

namespace yxptz
{

struct Command {
    Action action = Action::info;
    gint channel = 1;
    bool all_channels = true; // info without --channel
    bool json = false;

    // Moves: positions (absolute, relative) or, for a continuous move,
    // speeds in pan, tilt and zoom; the speed of home and preset goto. Its
    // unitless also makes info and status show pan and tilt unit-less.
    Move move;
    bool native_zoom = false; // status: the service's own zoom value
    gint64 duration_ms = -1;  // move cont: stop after this long; -1 runs on
    bool wait = false;        // moves: wait until the camera stops

    // wait and moves with --wait: how long to wait; wait alone takes an
    // interval (the moves look at the camera every 200 ms)
    gint64 timeout_ms = 60000; // 0 waits for ever
    gint64 interval_ms = 200;

    // stop: what to stop (both when neither option is given)
    bool stop_pan_tilt = false;
    bool stop_zoom = false;

    bool by_name = false; // --name: PRESET is a name even when all digits
    bool names = false;   // preset list --names: the names alone
    PresetRef preset;
    // queue: the requests, sent in this order by one user group
    std::vector<YXPTZControlQueueRequest> requests;

    // view: where it serves the page
    std::string bind = "127.0.0.1";
    gint64 port = 8080; // 0 picks a free port
    // view: the limits it keeps on its connections
    gint64 request_timeout_ms = 10000;
    gint64 idle_timeout_ms = 60000;
    gint64 max_connections = 256;

    // sim advance: how far to move the camera's clock on
    gint64 advance_us = 0;
};

enum class ParseResult { run, help, usage_error };

// Reads argv (argv[0] is the program). run: *command is complete. help:
// *text is the help (or version) asked for. usage_error: *text is the
// message; the pointer to the relevant --help ("Try 'yxptz move --help'.")
// goes to *hint, or without hint on a line of its own after the message.
ParseResult parse_command_line(int argc, const char *const *argv, Command *command,
                               std::string *text, std::string *hint = nullptr);

// The help of yxptz itself, of a command with actions, and of one command.
std::string main_help();
std::string group_help(std::string_view word);
std::string command_help(const CommandSpec &spec);

} // namespace yxptz

#endif
