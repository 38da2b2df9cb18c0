// The command line of yxptz, read into a Command without touching the
// library: everything a command needs is checked here, so that a usage error
// changes nothing.
#ifndef YXPTZ_CLI_ARGS_H
#define YXPTZ_CLI_ARGS_H

#include <string>
#include <vector>

#include "yxptz.h"

namespace yxptz_cli
{

enum class Action {
    info,
    status,
    move_absolute,
    move_relative,
    move_continuous,
    stop,
    home,
    preset_list,
    preset_add,
    preset_set,
    preset_remove,
    preset_goto,
    queue,
    wait,
    demo,
    view,
};

// A preset named on the command line: all digits is a number, anything else
// (or anything after --name) a name.
struct PresetRef {
    bool by_name = false;
    gint32 number = 0;
    std::string name;
};

struct Command {
    Action action = Action::info;
    gint channel = 1;
    bool all_channels = true; // info without --channel
    bool json = false;

    // Moves: positions (absolute, relative) or speeds (continuous), 16.16;
    // YX_PTZ_MOVEMENT_NO_VALUE leaves a motion out.
    YXPTZFixed pan = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed tilt = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed zoom = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed speed = 0;     // unit-less; 0 is the camera's default speed
    bool unitless = false;    // pan and tilt unit-less (1.0 is 360 degrees)
    bool native_zoom = false; // status: the service's own zoom value
    gint64 duration_ms = -1;  // move cont: stop after this long; -1 runs on
    bool wait = false;        // moves: wait until the camera stops

    // wait, and moves with --wait
    gint64 timeout_ms = 60000; // 0 waits for ever
    gint64 interval_ms = 200;

    bool stop_pan_tilt = true;
    bool stop_zoom = true;

    PresetRef preset;
    // queue: the requests, sent in this order by one user group
    std::vector<YXPTZControlQueueRequest> requests;

    // view
    std::string bind = "127.0.0.1";
    guint port = 8080;
};

enum class ParseResult { run, help, usage_error };

// Reads argv (argv[0] is the program). run: *command is complete. help:
// *text is the help asked for. usage_error: *text is the message, ending
// with a pointer to the relevant --help.
ParseResult parse_command_line(int argc, const char *const *argv, Command *command,
                               std::string *text);

} // namespace yxptz_cli

#endif
