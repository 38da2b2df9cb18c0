// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "table.h"

#include <iterator>

#include <arpa/inet.h>

#include "args.h"
#include "text.h"
#include "values.h"

namespace yxptz
{
namespace
{

// Readers and setters of the option table, by the field they fill.
template <YXPTZFixed Move::*field>
bool angle(const char *name, std::string_view text, Command *c, std::string *message)
{
    // The same text can pass or fail by unit: going by the help's ranges, 90 is a valid angle in
    // degrees but lies outside -1 to 1 once --unitless is set.
    const Range range = c->move.unitless ? PAN_TILT_UNITLESS : PAN_TILT_DEGREES;
    return read_fixed(name, text, range, &(c->move.*field), message);
}

// The range is a template parameter, so each one gives a function of its own that still fits
// OptionReader, a plain function pointer with no room for a captured limit.
template <YXPTZFixed Move::*field, const Range &range>
bool fixed(const char *name, std::string_view text, Command *c, std::string *message)
{
    return read_fixed(name, text, range, &(c->move.*field), message);
}

// min_ms is handed to read_seconds as the lower limit. The table passes 0 for --timeout, where 0
// means never, and 1 for --for, --request-timeout and --idle-timeout, where 0 has no such meaning.
template <gint64 Command::*field, gint64 min_ms>
bool seconds(const char *name, std::string_view text, Command *c, std::string *message)
{
    return read_seconds(name, text, min_ms, &(c->*field), message);
}

// Both limits are also spelled out in the --interval help text below, so they have to change
// together.
bool interval(const char *name, std::string_view text, Command *c, std::string *message)
{
    return read_whole(name, text, 10, 10000, &c->interval_ms, message);
}

bool bind(const char *name, std::string_view text, Command *c, std::string *message)
{
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string address(text);
    // Room for an IPv6 address, the longer of the two kinds. The parsed bytes are dropped; the
    // command keeps the text.
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) != 1 &&
        inet_pton(AF_INET6, address.c_str(), bytes) != 1) {
        *message = std::string("--") + name + ": " + quote(text) + " is not an IP address";
        return false;
    }
    c->bind = address;
    return true;
}

// 0 has to stay in the range: it asks for any free port.
bool port(const char *name, std::string_view text, Command *c, std::string *message)
{
    return read_whole(name, text, 0, 65535, &c->port, message);
}

// Starts at 1, unlike the port: a limit of 0 would leave no connection to serve.
bool max_connections(const char *name, std::string_view text, Command *c, std::string *message)
{
    return read_whole(name, text, 1, 65535, &c->max_connections, message);
}

// Any --channel clears all_channels, even when it names the default channel 1, so it is not the
// same as leaving the option out where all_channels was set. The flag is cleared before the number
// is read, and so also when read_channel refuses the text.
bool channel(const char *, std::string_view text, Command *c, std::string *message)
{
    c->all_channels = false;
    return read_channel(text, &c->channel, message);
}

// The member is fixed at compile time, which makes each instance a plain FlagSetter. It can only
// set the member, so giving a flag twice is the same as giving it once.
template <bool Command::*field>
void flag(Command *c)
{
    c->*field = true;
}

// Needs a setter of its own because flag<> reaches only members of Command itself, and this one
// lies in the nested Move.
void unitless(Command *c)
{
    c->move.unitless = true;
}

// A macro rather than a constant, because only literals join at compile time: "Pan to" followed by
// it becomes "Pan to, in degrees -360 to 360 (unit-less -1 to 1)". The numbers are plain text, not
// taken from the Range objects that angle() uses.
#define ANGLE_RANGE ", in degrees -360 to 360 (unit-less -1 to 1)"

// Flags are set before any value is read, so that a reader can depend on
// them (--unitless changes the range of --pan and --tilt).
constexpr OptionSpec OPTIONS[] = {
    {Opt::channel, "channel", 'c', "N", "Video channel, numbered from 1 (default 1)", channel},
    {Opt::json, "json", 0, nullptr, "Machine-readable output (JSON)", nullptr,
     flag<&Command::json>},
    {Opt::help, "help", 'h', nullptr, "Show this help"},
    {Opt::pan_to, "pan", 'p', "P", "Pan to" ANGLE_RANGE, angle<&Move::pan>},
    {Opt::tilt_to, "tilt", 't', "T", "Tilt to" ANGLE_RANGE, angle<&Move::tilt>},
    {Opt::zoom_to, "zoom", 'z', "Z", "Zoom to, unit-less 0 (wide) to 1 (tele)",
     fixed<&Move::zoom, ZOOM_ABSOLUTE>},
    {Opt::pan_by, "pan", 'p', "P", "Pan by" ANGLE_RANGE, angle<&Move::pan>},
    {Opt::tilt_by, "tilt", 't', "T", "Tilt by" ANGLE_RANGE, angle<&Move::tilt>},
    {Opt::zoom_by, "zoom", 'z', "Z", "Zoom by, unit-less -1 to 1",
     fixed<&Move::zoom, ZOOM_RELATIVE>},
    {Opt::pan_speed, "pan", 'p', "S", "Pan speed, -1 to 1 (negative pans left)",
     fixed<&Move::pan, CONTINUOUS_SPEED>},
    {Opt::tilt_speed, "tilt", 't', "S", "Tilt speed, -1 to 1 (negative tilts down)",
     fixed<&Move::tilt, CONTINUOUS_SPEED>},
    {Opt::zoom_speed, "zoom", 'z', "S", "Zoom speed, -1 to 1 (negative zooms out)",
     fixed<&Move::zoom, CONTINUOUS_SPEED>},
    {Opt::speed, "speed", 's', "S",
     "Speed, unit-less 0 to 1 (1 is the fastest; 0, the default, is the camera's own speed)",
     fixed<&Move::speed, SPEED>},
    {Opt::unitless, "unitless", 'u', nullptr,
     "Pan and tilt unit-less (1.0 is 360 degrees) instead of degrees", nullptr, unitless},
    {Opt::native_zoom, "native-zoom", 'n', nullptr,
     "Zoom as the camera's native value instead of unit-less", nullptr,
     flag<&Command::native_zoom>},
    {Opt::wait, "wait", 'w', nullptr, "Wait until the camera stops, showing its progress", nullptr,
     flag<&Command::wait>},
    {Opt::timeout, "timeout", 0, "SECONDS",
     "Give up waiting after this many seconds (default 60; 0 never)",
     seconds<&Command::timeout_ms, 0>},
    {Opt::interval, "interval", 0, "MS",
     "Look every this many milliseconds (10 to 10000, default 200)", interval},
    {Opt::duration, "for", 0, "SECONDS", "Stop again after this many seconds",
     seconds<&Command::duration_ms, 1>},
    {Opt::stop_pan_tilt, "pan-tilt", 0, nullptr, "Stop pan and tilt", nullptr,
     flag<&Command::stop_pan_tilt>},
    {Opt::stop_zoom, "zoom", 0, nullptr, "Stop zoom", nullptr, flag<&Command::stop_zoom>},
    {Opt::by_name, "name", 0, nullptr, "Take PRESET as a name even if it is all digits", nullptr,
     flag<&Command::by_name>},
    {Opt::names, "names", 0, nullptr,
     "Only the names, one a line, of the presets a command line can name (for scripts and the "
     "shell's completion)",
     nullptr, flag<&Command::names>},
    {Opt::bind, "bind", 0, "ADDR", "IP address to serve on (default 127.0.0.1)", bind},
    {Opt::port, "port", 0, "N", "Port to serve on, 0 for any free one (default 8080)", port},
    {Opt::request_timeout, "request-timeout", 0, "SECONDS",
     "Close a connection whose request is not in this long after its first byte (default 10)",
     seconds<&Command::request_timeout_ms, 1>},
    {Opt::idle_timeout, "idle-timeout", 0, "SECONDS",
     "Close a connection idle this long, or an event stream that takes nothing (default 60)",
     seconds<&Command::idle_timeout_ms, 1>},
    {Opt::max_connections, "max-connections", 0, "N",
     "Connections open at once; more are refused with 503 (default 256)", max_connections},
};

#undef ANGLE_RANGE

// An option's id is one bit of a 32-bit Opt, so with more rows than bits two options would have to
// share one. This counts rows only; it does not notice two rows with the same bit.
static_assert(std::size(OPTIONS) <= MAX_OPTIONS);

// Compares with the no-value mark and not with 0, so an explicit 0 counts as given: --pan 0 on its
// own satisfies check_move().
bool given(YXPTZFixed value)
{
    return value != YX_PTZ_MOVEMENT_NO_VALUE;
}

// The to, by and speed forms of an option fill the same three fields of Move, so one check serves
// them all. Move::speed does not count: --speed 0.5 alone names no axis and is refused.
bool check_move(Command *command, std::string *message)
{
    const Move &move = command->move;
    if (given(move.pan) || given(move.tilt) || given(move.zoom))
        return true;
    *message = "give at least one of --pan, --tilt and --zoom";
    return false;
}

bool check_continuous(Command *command, std::string *message)
{
    // Comes first so that a command without any axis hears that one is missing, not that its
    // speeds are 0.
    if (!check_move(command, message))
        return false;
    // Both tests are needed: the no-value mark is not 0, so an axis left out would otherwise pass
    // for a moving one. With --pan 0 alone nothing moves; with --pan 0.5 --tilt 0 the pan is
    // enough.
    auto moves = [](YXPTZFixed speed) { return speed != 0 && given(speed); };
    const Move &speeds = command->move;
    if (moves(speeds.pan) || moves(speeds.tilt) || moves(speeds.zoom))
        return true;
    *message = "every speed is 0, so nothing would move ('yxptz stop' stops)";
    return false;
}

// Never fails; it uses its access to the command to fill in a default. With neither flag given
// both are set, so a bare stop halts everything, while --zoom alone leaves pan and tilt running.
bool check_stop(Command *command, std::string *)
{
    if (!command->stop_pan_tilt && !command->stop_zoom)
        command->stop_pan_tilt = command->stop_zoom = true;
    return true;
}

// Made from the same rows in the same order as the Action enum, so a row's index equals its
// action's value; spec_of() depends on that. The handler column is dropped here, as run.cpp builds
// its own array from it.
constexpr CommandSpec COMMANDS[] = {
#define YXPTZ_COMMAND(id, word, action_word, positional, options, check, library, conf, handler,   \
                      brief, summary)                                                              \
    {Action::id, word,  action_word, Positional::positional, options, check, library,              \
     conf,       brief, summary},
#include "table.def"
#undef YXPTZ_COMMAND
};

struct QueueWord {
    const char *word;
    YXPTZControlQueueRequest request;
};

// Searched in both directions, by queue_request_of() and queue_request_name(). The first match
// wins, so a word or request should appear only once.
constexpr QueueWord QUEUE_WORDS[] = {
    {"request", YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL},
    {"drop", YX_PTZ_CONTROL_QUEUE_DROP_CONTROL},
    {"query", YX_PTZ_CONTROL_QUEUE_QUERY_POSITION},
    {"poll", YX_PTZ_CONTROL_QUEUE_POLL},
};

} // namespace

// For example, 0.1 is 6553.6 steps of 1/65536 and is read as 6554; -2.5 steps would become -3. The
// extern declaration in table.h is what lets other sources link to these notes, since a const at
// namespace scope is otherwise private to its file.
const char *const NUMBERS_NOTE =
    "Decimal numbers are read exactly and rounded to the nearest 1/65536, halves away from "
    "zero.";

const char *const SECONDS_NOTE =
    "SECONDS is a decimal number, read exactly and rounded to the nearest microsecond, halves "
    "away from zero.";

// 130 follows the shells' convention of 128 plus the signal number, 2 for SIGINT.
const char *const EXIT_NOTE =
    "Exit status: 0 success, 1 library or service error, 2 usage error, 130 interrupted.";

const char *const QUEUE_NOTE =
    "A place in a control queue belongs to the command's own user group, which the library "
    "registers at start-up and removes at shut-down, so a place lasts for one command: name "
    "further requests (request, drop, query, poll) after the first to send them in order by "
    "the same group, as in 'yxptz queue request poll drop'. Commands that run at the same "
    "time share that group and its place, since the library names the group after the APPNAME "
    "of package.conf and the camera knows an application by that name: one command's drop "
    "ends the place of the other, and the place lasts until the last of them ends.";

// The span refers to a constant array that lives as long as the program, so callers may keep it
// and pointers to its rows.
std::span<const CommandSpec> command_table()
{
    return COMMANDS;
}

std::span<const OptionSpec> option_table()
{
    return OPTIONS;
}

const CommandSpec *find_command(std::string_view word, std::string_view action_word)
{
    for (const CommandSpec &spec : COMMANDS) {
        if (word != spec.word)
            continue;
        // A row without actions matches whatever action_word holds, so a surplus word is not
        // refused here. A row with actions needs the exact word: "move" with an empty action_word
        // finds nothing, and has_actions() tells that case from an unknown command.
        if (!spec.action_word || action_word == spec.action_word)
            return &spec;
    }
    return nullptr;
}

const CommandSpec &spec_of(Action action)
{
    // Indexes without a range check, so the action must be one of the enumerators.
    return COMMANDS[static_cast<std::size_t>(action)];
}

bool has_actions(std::string_view word)
{
    for (const CommandSpec &spec : COMMANDS) {
        if (spec.action_word && word == spec.word)
            return true;
    }
    // Reached both for a command without actions and for a word that is no command.
    return false;
}

std::string action_list(std::string_view word)
{
    std::string list;
    for (const CommandSpec &spec : COMMANDS) {
        if (!spec.action_word || word != spec.word)
            continue;
        if (!list.empty())
            list += ", ";
        list += spec.action_word;
    }
    return list;
}

// Selects the same rows as action_list(), but as separate strings, the form in which closest() and
// did_you_mean() take their candidates.
std::vector<std::string> actions_of(std::string_view word)
{
    std::vector<std::string> words;
    for (const CommandSpec &spec : COMMANDS) {
        if (spec.action_word && word == spec.word)
            words.emplace_back(spec.action_word);
    }
    return words;
}

std::string command_name(const CommandSpec &spec)
{
    std::string name = std::string("yxptz ") + spec.word;
    // The test is required: appending a null action word to a string is undefined.
    if (spec.action_word)
        name += std::string(" ") + spec.action_word;
    return name;
}

const char *positional_text(Positional positional)
{
    // Has no default label, so a compiler that checks switches over enums can point out a
    // Positional added later without a text.
    switch (positional) {
    case Positional::name:
        return "NAME";
    case Positional::preset:
        return "PRESET";
    case Positional::requests:
        return "[REQUEST…]";
    case Positional::seconds:
        return "SECONDS";
    case Positional::none:
        break;
    }
    // An empty text and not nullptr, so the result can be printed or joined unchecked.
    return "";
}

// The match is exact, case included, and *request is left untouched when the word is unknown.
bool queue_request_of(std::string_view word, YXPTZControlQueueRequest *request)
{
    for (const QueueWord &entry : QUEUE_WORDS) {
        if (word == entry.word) {
            *request = entry.request;
            return true;
        }
    }
    return false;
}

const char *queue_request_name(YXPTZControlQueueRequest request)
{
    for (const QueueWord &entry : QUEUE_WORDS) {
        if (request == entry.request)
            return entry.word;
    }
    // Keeps the result printable for a request value that has no word in the table.
    return "unknown";
}

} // namespace yxptz
