// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The command table: one row per command, with its words, its argument, its
// options and its handler. The parser, every help text, the man page and
// the shell completion are made from it.
#ifndef YXPTZ_CLI_TABLE_H
#define YXPTZ_CLI_TABLE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yxptz.h"

namespace yxptz
{

struct Command;

// Every command, by the first column of its row.
enum class Action {
#define YXPTZ_COMMAND(id, ...) id,
#include "table.def"
#undef YXPTZ_COMMAND
};

// The options a command can take. Several options share a long name where
// they read the same word with another meaning (--pan to, by, or at a speed).
enum class Opt : std::uint32_t {
    none = 0,
    unitless = 1u << 0,
    native_zoom = 1u << 1,
    pan_to = 1u << 2,
    tilt_to = 1u << 3,
    zoom_to = 1u << 4,
    pan_by = 1u << 5,
    tilt_by = 1u << 6,
    zoom_by = 1u << 7,
    pan_speed = 1u << 8,
    tilt_speed = 1u << 9,
    zoom_speed = 1u << 10,
    speed = 1u << 11,
    wait = 1u << 12,
    timeout = 1u << 13,
    interval = 1u << 14,
    duration = 1u << 15,
    stop_pan_tilt = 1u << 16,
    stop_zoom = 1u << 17,
    by_name = 1u << 18,
    bind = 1u << 19,
    port = 1u << 20,
    names = 1u << 21,
    request_timeout = 1u << 22,
    idle_timeout = 1u << 23,
    max_connections = 1u << 24,
    // Every command takes these; the first two also before the command.
    channel = 1u << 29,
    json = 1u << 30,
    help = 1u << 31,
};

constexpr Opt operator|(Opt a, Opt b) noexcept
{
    return static_cast<Opt>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr bool has(Opt set, Opt option) noexcept
{
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(option)) != 0;
}

inline constexpr Opt COMMON_OPTIONS = Opt::channel | Opt::json | Opt::help;

// How an option's value lands in a Command; a flag has no reader.
using OptionReader = bool (*)(const char *name, std::string_view text, Command *command,
                              std::string *message);
using FlagSetter = void (*)(Command *command);

inline constexpr std::size_t MAX_OPTIONS = 32; // one bit of Opt each

struct OptionSpec {
    Opt id;
    const char *name; // long name
    char short_name;  // 0 for none
    const char *arg;  // the value's placeholder; nullptr for a flag
    const char *description;
    OptionReader read = nullptr; // for an option with a value
    FlagSetter set = nullptr;    // for a flag
};

// What a command takes besides options.
enum class Positional {
    none,
    name,     // a new preset's name
    preset,   // a preset by number or name
    requests, // further queue requests
    seconds,  // a span of camera time
};

// A check of the whole command once its options are read (nullptr: none).
using CommandCheck = bool (*)(Command *command, std::string *message);

// Whether the command runs on a library session that is started before its
// handler and shut down after it (session), or starts the library itself
// or not at all (none: the view, with a session of its own).
enum class Library { session, none };

struct CommandSpec {
    Action action;
    const char *word;
    const char *action_word; // nullptr for a command without actions
    Positional positional;
    Opt options;
    CommandCheck check;
    Library library;
    const char *package_conf; // the file that names the command's user group
    const char *brief;        // one line for the lists
    const char *summary;      // what the command's own help says
};

std::span<const CommandSpec> command_table();
std::span<const OptionSpec> option_table();

const CommandSpec *find_command(std::string_view word, std::string_view action_word);
// The row of an action.
const CommandSpec &spec_of(Action action);
bool has_actions(std::string_view word);
// "abs, rel, cont"
std::string action_list(std::string_view word);
// The action words of a command with actions: "abs", "rel", "cont".
std::vector<std::string> actions_of(std::string_view word);
// "yxptz move abs"
std::string command_name(const CommandSpec &spec);
// "NAME", "PRESET", "[REQUEST…]" or ""
const char *positional_text(Positional positional);

// The queue request of a word (request, drop, query, poll); false for others.
bool queue_request_of(std::string_view word, YXPTZControlQueueRequest *request);
const char *queue_request_name(YXPTZControlQueueRequest request);

// Text shared by the help, the man page and the completion.
extern const char *const NUMBERS_NOTE;
extern const char *const SECONDS_NOTE;
extern const char *const EXIT_NOTE;
extern const char *const QUEUE_NOTE;

// The man page, made at build time (docs.cpp).
std::string man_page();

} // namespace yxptz

#endif
