#include "args.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <arpa/inet.h>

#include <glib.h>

#include "decimal.h"

namespace yxptz_cli
{
namespace
{

constexpr YXPTZFixed whole(gint32 value) noexcept
{
    return static_cast<YXPTZFixed>(static_cast<guint32>(value) << 16);
}

// The accepted span of one number argument.
struct Range {
    YXPTZFixed min;
    YXPTZFixed max;
};

constexpr Range PAN_TILT_DEGREES{whole(-360), whole(360)};
constexpr Range PAN_TILT_UNITLESS{whole(-1), whole(1)};
constexpr Range ZOOM_ABSOLUTE{0, whole(1)};
constexpr Range ZOOM_RELATIVE{whole(-1), whole(1)};
constexpr Range SPEED{0, whole(1)};
constexpr Range CONTINUOUS_SPEED{whole(-1), whole(1)};

constexpr gint64 MAX_SECONDS = 86400;

// One subcommand, or one action of a subcommand with actions.
struct Subcommand {
    const char *word;
    const char *action_word; // nullptr for a subcommand without actions
    Action action;
    YXPTZControlQueueRequest request;
    const char *parameters;
    const char *summary;
};

constexpr Subcommand SUBCOMMANDS[] = {
    {"info", nullptr, Action::info, 0, "",
     "Show the number of video channels and, for each channel (or the one of --channel), the "
     "kinds of move it supports, its limits and its field of view."},
    {"status", nullptr, Action::status, 0, "",
     "Show the position of a channel: pan and tilt in degrees (or unit-less), zoom unit-less "
     "(or native), and whether it is moving."},
    {"move", "abs", Action::move_absolute, 0, "",
     "Move to an absolute position. Give at least one of --pan, --tilt and --zoom; the others "
     "stay where they are."},
    {"move", "rel", Action::move_relative, 0, "",
     "Move by the given amounts. Give at least one of --pan, --tilt and --zoom."},
    {"move", "cont", Action::move_continuous, 0, "",
     "Move continuously at the given speeds (unit-less, -1 to 1; the sign is the direction) "
     "until 'yxptz stop' or a limit, or for the time given with --for."},
    {"stop", nullptr, Action::stop, 0, "",
     "Stop continuous movement: pan and tilt and zoom, or only what --pan-tilt or --zoom "
     "names."},
    {"home", nullptr, Action::home, 0, "", "Go to the home position."},
    {"preset", "list", Action::preset_list, 0, "", "List the presets of a channel."},
    {"preset", "add", Action::preset_add, 0, "NAME",
     "Store the current position as a new preset named NAME and show its number."},
    {"preset", "set", Action::preset_set, 0, "PRESET",
     "Store the current position in an existing preset, given by number or by name."},
    {"preset", "remove", Action::preset_remove, 0, "PRESET",
     "Remove a preset, given by number or by name."},
    {"preset", "goto", Action::preset_goto, 0, "PRESET",
     "Go to a preset, given by number or by name."},
    {"queue", "request", Action::queue, YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, "[REQUEST…]",
     "Ask for control of the channel: join its control queue, or keep one's place."},
    {"queue", "drop", Action::queue, YX_PTZ_CONTROL_QUEUE_DROP_CONTROL, "[REQUEST…]",
     "Leave the channel's control queue, giving up control if held."},
    {"queue", "query", Action::queue, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION, "[REQUEST…]",
     "Show one's place in the control queue without changing it."},
    {"queue", "poll", Action::queue, YX_PTZ_CONTROL_QUEUE_POLL, "[REQUEST…]",
     "Renew one's place in the control queue; a holder that stops polling loses control."},
    {"wait", nullptr, Action::wait, 0, "",
     "Wait until the channel stops moving, showing its position meanwhile: updated in place on "
     "a terminal, one line per change elsewhere."},
    {"demo", nullptr, Action::demo, 0, "",
     "A tour through the library on one channel, with a transcript: start-up, capabilities, an "
     "absolute move, a preset stored and reached again, home, a continuous pan stopped after a "
     "second, the preset list and shut-down. The demo's preset is removed again."},
    {"view", nullptr, Action::view, 0, "",
     "Serve a web page that shows what the camera sees and steers it, until Ctrl-C. The first "
     "line of the output is the page's address."},
};

constexpr const char *NUMBERS_NOTE =
    "Decimal numbers are read exactly and rounded to the nearest 1/65536, halves away from "
    "zero.\nExit status: 0 success, 1 library or service error, 2 usage error.";

constexpr const char *QUEUE_NOTE =
    "The place belongs to this command's own user group, which the library registers at "
    "start-up and removes at shut-down, so a place lasts for one command: name further "
    "requests (request, drop, query, poll) after the first to send them in order by the same "
    "group, as in 'yxptz queue request poll drop'.";

constexpr const char *MAIN_HELP =
    "Usage:\n"
    "  yxptz [OPTION…] COMMAND [ARGUMENT…]\n"
    "\n"
    "Steers the pan, tilt and zoom of a camera through libyxptz.\n"
    "\n"
    "Commands:\n"
    "  info                                channels, supported moves, limits, field of view\n"
    "  status                              position of a channel\n"
    "  move abs|rel|cont                   absolute, relative or continuous move\n"
    "  stop                                stop continuous movement\n"
    "  home                                go to the home position\n"
    "  preset list|add|set|remove|goto     presets, by number or by name\n"
    "  queue request|drop|query|poll       the channel's control queue\n"
    "  wait                                wait until the camera stops\n"
    "  demo                                a tour through the whole library\n"
    "  view [--bind ADDR] [--port N]       a web page that shows and steers the camera\n"
    "  help [COMMAND [ACTION]]             help on a command\n"
    "\n"
    "Options (also after the command):\n"
    "  -c, --channel=N                     video channel, numbered from 1 (default 1)\n"
    "  --json                              machine-readable output\n"
    "  -h, --help                          help; 'yxptz COMMAND --help' for a command\n"
    "\n";

// The option values as GLib's parser leaves them; freed on return.
struct RawOptions {
    gchar *channel = nullptr;
    gboolean json = FALSE;
    gboolean help = FALSE;
    gchar *pan = nullptr;
    gchar *tilt = nullptr;
    gchar *zoom = nullptr;
    gchar *speed = nullptr;
    gchar *duration = nullptr;
    gchar *timeout = nullptr;
    gchar *interval = nullptr;
    gboolean unitless = FALSE;
    gboolean native_zoom = FALSE;
    gboolean wait = FALSE;
    gboolean by_name = FALSE;
    gboolean stop_pan_tilt = FALSE;
    gboolean stop_zoom = FALSE;
    gchar *bind = nullptr;
    gchar *port = nullptr;

    RawOptions() = default;
    RawOptions(const RawOptions &) = delete;
    RawOptions &operator=(const RawOptions &) = delete;
    ~RawOptions()
    {
        for (gchar *text :
             {channel, pan, tilt, zoom, speed, duration, timeout, interval, bind, port})
            g_free(text);
    }
};

struct ContextDeleter {
    void operator()(GOptionContext *context) const noexcept { g_option_context_free(context); }
};
using Context = std::unique_ptr<GOptionContext, ContextDeleter>;

struct StrvDeleter {
    void operator()(gchar **strv) const noexcept { g_strfreev(strv); }
};
using Strv = std::unique_ptr<gchar *, StrvDeleter>;

std::string command_name(const Subcommand &sub)
{
    std::string name = std::string("yxptz ") + sub.word;
    if (sub.action_word)
        name += std::string(" ") + sub.action_word;
    return name;
}

ParseResult usage(std::string *text, const std::string &message, const std::string &command)
{
    *text = message + "\nTry '" + command + " --help'.";
    return ParseResult::usage_error;
}

GOptionEntry entry(const char *name, char short_name, GOptionArg arg, gpointer data,
                   const char *description, const char *arg_description = nullptr)
{
    return GOptionEntry{name, short_name, 0, arg, data, description, arg_description};
}

void add_common_entries(std::vector<GOptionEntry> *entries, RawOptions *raw)
{
    entries->push_back(entry("channel", 'c', G_OPTION_ARG_STRING, &raw->channel,
                             "Video channel, numbered from 1 (default 1)", "N"));
    entries->push_back(
        entry("json", 0, G_OPTION_ARG_NONE, &raw->json, "Machine-readable output (JSON)"));
    entries->push_back(entry("help", 'h', G_OPTION_ARG_NONE, &raw->help, "Show this help"));
}

void add_wait_entries(std::vector<GOptionEntry> *entries, RawOptions *raw, bool with_flag)
{
    if (with_flag)
        entries->push_back(entry("wait", 'w', G_OPTION_ARG_NONE, &raw->wait,
                                 "Wait until the camera stops, showing its progress"));
    entries->push_back(entry("timeout", 0, G_OPTION_ARG_STRING, &raw->timeout,
                             "Give up waiting after this many seconds (default 60; 0 never)",
                             "SECONDS"));
}

void add_speed_entry(std::vector<GOptionEntry> *entries, RawOptions *raw)
{
    entries->push_back(entry("speed", 's', G_OPTION_ARG_STRING, &raw->speed,
                             "Speed, unit-less 0 to 1 (1 is the fastest; 0, the default, is the "
                             "camera's own speed)",
                             "S"));
}

std::vector<GOptionEntry> entries_for(Action action, RawOptions *raw)
{
    std::vector<GOptionEntry> entries;
    add_common_entries(&entries, raw);
    switch (action) {
    case Action::info:
        entries.push_back(entry("unitless", 'u', G_OPTION_ARG_NONE, &raw->unitless,
                                "Pan and tilt limits unit-less (1.0 is 360 degrees)"));
        break;
    case Action::status:
        entries.push_back(entry("unitless", 'u', G_OPTION_ARG_NONE, &raw->unitless,
                                "Pan and tilt unit-less (1.0 is 360 degrees) instead of degrees"));
        entries.push_back(entry("native-zoom", 'n', G_OPTION_ARG_NONE, &raw->native_zoom,
                                "Zoom as the camera's native value instead of unit-less"));
        break;
    case Action::move_absolute:
    case Action::move_relative: {
        const bool absolute = action == Action::move_absolute;
        entries.push_back(entry("pan", 'p', G_OPTION_ARG_STRING, &raw->pan,
                                absolute ? "Pan to, in degrees -360 to 360 (unit-less -1 to 1)"
                                         : "Pan by, in degrees -360 to 360 (unit-less -1 to 1)",
                                "P"));
        entries.push_back(entry("tilt", 't', G_OPTION_ARG_STRING, &raw->tilt,
                                absolute ? "Tilt to, in degrees -360 to 360 (unit-less -1 to 1)"
                                         : "Tilt by, in degrees -360 to 360 (unit-less -1 to 1)",
                                "T"));
        entries.push_back(entry("zoom", 'z', G_OPTION_ARG_STRING, &raw->zoom,
                                absolute ? "Zoom to, unit-less 0 (wide) to 1 (tele)"
                                         : "Zoom by, unit-less -1 to 1",
                                "Z"));
        add_speed_entry(&entries, raw);
        entries.push_back(entry("unitless", 'u', G_OPTION_ARG_NONE, &raw->unitless,
                                "Pan and tilt unit-less (1.0 is 360 degrees) instead of degrees"));
        add_wait_entries(&entries, raw, true);
        break;
    }
    case Action::move_continuous:
        entries.push_back(entry("pan", 'p', G_OPTION_ARG_STRING, &raw->pan,
                                "Pan speed, -1 to 1 (negative pans left)", "S"));
        entries.push_back(entry("tilt", 't', G_OPTION_ARG_STRING, &raw->tilt,
                                "Tilt speed, -1 to 1 (negative tilts down)", "S"));
        entries.push_back(entry("zoom", 'z', G_OPTION_ARG_STRING, &raw->zoom,
                                "Zoom speed, -1 to 1 (negative zooms out)", "S"));
        entries.push_back(entry("for", 0, G_OPTION_ARG_STRING, &raw->duration,
                                "Stop again after this many seconds", "SECONDS"));
        break;
    case Action::stop:
        entries.push_back(
            entry("pan-tilt", 0, G_OPTION_ARG_NONE, &raw->stop_pan_tilt, "Stop pan and tilt"));
        entries.push_back(entry("zoom", 0, G_OPTION_ARG_NONE, &raw->stop_zoom, "Stop zoom"));
        break;
    case Action::home:
        add_speed_entry(&entries, raw);
        add_wait_entries(&entries, raw, true);
        break;
    case Action::preset_set:
    case Action::preset_remove:
        entries.push_back(entry("name", 0, G_OPTION_ARG_NONE, &raw->by_name,
                                "Take PRESET as a name even if it is all digits"));
        break;
    case Action::preset_goto:
        entries.push_back(entry("name", 0, G_OPTION_ARG_NONE, &raw->by_name,
                                "Take PRESET as a name even if it is all digits"));
        add_speed_entry(&entries, raw);
        add_wait_entries(&entries, raw, true);
        break;
    case Action::wait:
        add_wait_entries(&entries, raw, false);
        entries.push_back(entry("interval", 0, G_OPTION_ARG_STRING, &raw->interval,
                                "Look every this many milliseconds (10 to 10000, default 200)",
                                "MS"));
        break;
    case Action::view:
        entries.push_back(entry("bind", 'b', G_OPTION_ARG_STRING, &raw->bind,
                                "IP address to serve on (default 127.0.0.1)", "ADDR"));
        entries.push_back(entry("port", 'P', G_OPTION_ARG_STRING, &raw->port,
                                "Port to serve on, 0 for any free one (default 8080)", "N"));
        break;
    case Action::preset_list:
    case Action::preset_add:
    case Action::queue:
    case Action::demo:
        break;
    }
    entries.push_back(GOptionEntry{});
    return entries;
}

Context make_context(const Subcommand &sub, RawOptions *raw, std::vector<GOptionEntry> *entries)
{
    *entries = entries_for(sub.action, raw);
    Context context(g_option_context_new(sub.parameters));
    g_option_context_set_help_enabled(context.get(), FALSE);
    g_option_context_set_summary(context.get(), sub.summary);
    std::string description = NUMBERS_NOTE;
    if (sub.action == Action::queue)
        description = std::string(QUEUE_NOTE) + "\n" + description;
    g_option_context_set_description(context.get(), description.c_str());
    g_option_context_add_main_entries(context.get(), entries->data(), nullptr);
    return context;
}

std::string context_help(GOptionContext *context, const std::string &name)
{
    // The usage line starts with the program name.
    const std::string saved = g_get_prgname() ? g_get_prgname() : "yxptz";
    g_set_prgname(name.c_str());
    gchar *help = g_option_context_get_help(context, TRUE, nullptr);
    g_set_prgname(saved.c_str());
    std::string text(help);
    g_free(help);
    return text;
}

std::string subcommand_help(const Subcommand &sub)
{
    RawOptions raw;
    std::vector<GOptionEntry> entries;
    Context context = make_context(sub, &raw, &entries);
    return context_help(context.get(), command_name(sub));
}

// The help of a subcommand with actions: its actions and what they do.
std::string group_help(const char *word)
{
    std::string text = std::string("Usage:\n  yxptz ") + word + " ACTION [OPTION…]\n\nActions:\n";
    for (const Subcommand &sub : SUBCOMMANDS) {
        if (!sub.action_word || std::string_view(sub.word) != word)
            continue;
        std::string line = std::string("  ") + sub.action_word;
        if (*sub.parameters)
            line += std::string(" ") + sub.parameters;
        const glong width = g_utf8_strlen(line.c_str(), -1);
        line.append(width < 24 ? static_cast<std::size_t>(24 - width) : 1, ' ');
        text += line + sub.summary + "\n";
    }
    if (std::string_view(word) == "queue")
        text += std::string("\n") + QUEUE_NOTE + "\n";
    text += std::string("\n'yxptz ") + word + " ACTION --help' shows the options of an action.\n";
    return text;
}

bool has_actions(std::string_view word)
{
    for (const Subcommand &sub : SUBCOMMANDS) {
        if (sub.action_word && word == sub.word)
            return true;
    }
    return false;
}

const Subcommand *find_subcommand(std::string_view word, std::string_view action_word)
{
    for (const Subcommand &sub : SUBCOMMANDS) {
        if (word != sub.word)
            continue;
        if (!sub.action_word || action_word == sub.action_word)
            return &sub;
    }
    return nullptr;
}

std::string action_list(std::string_view word)
{
    std::string list;
    for (const Subcommand &sub : SUBCOMMANDS) {
        if (!sub.action_word || word != sub.word)
            continue;
        if (!list.empty())
            list += ", ";
        list += sub.action_word;
    }
    return list;
}

// --- values --------------------------------------------------------------

bool read_fixed(const char *option, const gchar *text, Range range, YXPTZFixed *out,
                std::string *message)
{
    if (!text)
        return true;
    switch (decimal_to_fixed(text, range.min, range.max, out)) {
    case ParseStatus::ok:
        return true;
    case ParseStatus::malformed:
        *message = std::string("--") + option + ": '" + text + "' is not a decimal number";
        return false;
    case ParseStatus::out_of_range:
        *message = std::string("--") + option + ": " + text + " is out of range (" +
                   format_fixed(range.min) + " to " + format_fixed(range.max) + ")";
        return false;
    }
    return false;
}

bool read_seconds(const char *option, const gchar *text, gint64 min_ms, gint64 *out_ms,
                  std::string *message)
{
    if (!text)
        return true;
    switch (decimal_to_scaled(text, 1000, min_ms, MAX_SECONDS * 1000, out_ms)) {
    case ParseStatus::ok:
        return true;
    case ParseStatus::malformed:
        *message = std::string("--") + option + ": '" + text + "' is not a number of seconds";
        return false;
    case ParseStatus::out_of_range:
        *message = std::string("--") + option + ": " + text + " is out of range (" +
                   (min_ms == 0 ? "0" : "0.001") + " to " + std::to_string(MAX_SECONDS) +
                   " seconds)";
        return false;
    }
    return false;
}

bool read_channel(const gchar *text, gint *channel, std::string *message)
{
    std::int64_t value = 0;
    switch (parse_integer(text, 1, G_MAXINT32, &value)) {
    case ParseStatus::ok:
        *channel = static_cast<gint>(value);
        return true;
    case ParseStatus::malformed:
        *message = std::string("--channel: '") + text + "' is not a whole number";
        return false;
    case ParseStatus::out_of_range:
        *message =
            std::string("--channel: ") + text + " is out of range (channels are numbered from 1)";
        return false;
    }
    return false;
}

bool read_preset_name(const std::string &text, std::string *message)
{
    if (text.empty()) {
        *message = "the preset name is empty";
        return false;
    }
    if (text.size() > 63) {
        *message = "the preset name '" + text + "' is longer than 63 bytes";
        return false;
    }
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        *message = "the preset name is not valid UTF-8";
        return false;
    }
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            *message = "the preset name contains a control character";
            return false;
        }
    }
    return true;
}

bool read_preset_ref(const std::string &text, bool by_name, PresetRef *ref, std::string *message)
{
    std::int64_t number = 0;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (digits && !by_name) {
        if (parse_integer(text, 1, G_MAXINT32, &number) != ParseStatus::ok) {
            *message = "preset number " + text + " is out of range (1 to 2147483647)";
            return false;
        }
        ref->by_name = false;
        ref->number = static_cast<gint32>(number);
        return true;
    }
    if (!read_preset_name(text, message))
        return false;
    ref->by_name = true;
    ref->name = text;
    return true;
}

// --- one subcommand ------------------------------------------------------

bool read_view(const RawOptions &raw, Command *command, std::string *message)
{
    if (raw.bind) {
        unsigned char address[16];
        if (inet_pton(AF_INET, raw.bind, address) != 1 &&
            inet_pton(AF_INET6, raw.bind, address) != 1) {
            *message = std::string("--bind: '") + raw.bind + "' is not an IP address";
            return false;
        }
        command->bind = raw.bind;
    }
    if (raw.port) {
        std::int64_t port = 0;
        if (parse_integer(raw.port, 0, 65535, &port) != ParseStatus::ok) {
            *message = std::string("--port: '") + raw.port + "' is not a port number (0 to 65535)";
            return false;
        }
        command->port = static_cast<guint>(port);
    }
    return true;
}

bool read_move(const Subcommand &sub, const RawOptions &raw, Command *command, std::string *message)
{
    if (!raw.pan && !raw.tilt && !raw.zoom) {
        *message = "give at least one of --pan, --tilt and --zoom";
        return false;
    }
    if (sub.action == Action::move_continuous) {
        if (!read_fixed("pan", raw.pan, CONTINUOUS_SPEED, &command->pan, message) ||
            !read_fixed("tilt", raw.tilt, CONTINUOUS_SPEED, &command->tilt, message) ||
            !read_fixed("zoom", raw.zoom, CONTINUOUS_SPEED, &command->zoom, message) ||
            !read_seconds("for", raw.duration, 1, &command->duration_ms, message))
            return false;
        auto moves = [](YXPTZFixed speed) {
            return speed != 0 && speed != YX_PTZ_MOVEMENT_NO_VALUE;
        };
        if (!moves(command->pan) && !moves(command->tilt) && !moves(command->zoom)) {
            *message = "every speed is 0, so nothing would move ('yxptz stop' stops)";
            return false;
        }
        return true;
    }
    const Range pan_tilt = raw.unitless ? PAN_TILT_UNITLESS : PAN_TILT_DEGREES;
    const Range zoom = sub.action == Action::move_absolute ? ZOOM_ABSOLUTE : ZOOM_RELATIVE;
    command->unitless = raw.unitless;
    return read_fixed("pan", raw.pan, pan_tilt, &command->pan, message) &&
           read_fixed("tilt", raw.tilt, pan_tilt, &command->tilt, message) &&
           read_fixed("zoom", raw.zoom, zoom, &command->zoom, message) &&
           read_fixed("speed", raw.speed, SPEED, &command->speed, message);
}

bool read_positionals(const Subcommand &sub, const std::vector<std::string> &positionals,
                      const RawOptions &raw, Command *command, std::string *message)
{
    if (sub.action == Action::queue) {
        for (const std::string &word : positionals) {
            const Subcommand *more = find_subcommand("queue", word);
            if (!more) {
                *message = "unknown request '" + word + "' (one of: " + action_list("queue") + ")";
                return false;
            }
            command->requests.push_back(more->request);
        }
        return true;
    }
    const bool wants_one = *sub.parameters != '\0';
    if (!wants_one) {
        if (!positionals.empty()) {
            *message = "unexpected argument '" + positionals[0] + "'";
            return false;
        }
        return true;
    }
    if (positionals.empty()) {
        *message = std::string("missing ") + sub.parameters;
        return false;
    }
    if (positionals.size() > 1) {
        *message = "unexpected argument '" + positionals[1] + "'";
        return false;
    }
    if (sub.action == Action::preset_add) {
        if (!read_preset_name(positionals[0], message))
            return false;
        command->preset.by_name = true;
        command->preset.name = positionals[0];
        return true;
    }
    return read_preset_ref(positionals[0], raw.by_name, &command->preset, message);
}

bool read_values(const Subcommand &sub, const RawOptions &raw, Command *command,
                 std::string *message)
{
    command->action = sub.action;
    if (sub.action == Action::queue)
        command->requests.push_back(sub.request);
    command->json = raw.json;
    command->wait = raw.wait;
    if (raw.channel) {
        if (!read_channel(raw.channel, &command->channel, message))
            return false;
        command->all_channels = false;
    }
    if (!read_seconds("timeout", raw.timeout, 0, &command->timeout_ms, message))
        return false;
    if (raw.interval) {
        std::int64_t interval = 0;
        if (parse_integer(raw.interval, 10, 10000, &interval) != ParseStatus::ok) {
            *message = std::string("--interval: '") + raw.interval +
                       "' is not a whole number from 10 to 10000";
            return false;
        }
        command->interval_ms = interval;
    }
    switch (sub.action) {
    case Action::move_absolute:
    case Action::move_relative:
    case Action::move_continuous:
        return read_move(sub, raw, command, message);
    case Action::home:
    case Action::preset_goto:
        return read_fixed("speed", raw.speed, SPEED, &command->speed, message);
    case Action::info:
    case Action::status:
        command->unitless = raw.unitless;
        command->native_zoom = raw.native_zoom;
        return true;
    case Action::view:
        return read_view(raw, command, message);
    case Action::stop:
        if (raw.stop_pan_tilt || raw.stop_zoom) {
            command->stop_pan_tilt = raw.stop_pan_tilt;
            command->stop_zoom = raw.stop_zoom;
        }
        return true;
    default:
        return true;
    }
}

ParseResult parse_subcommand(const Subcommand &sub, std::vector<std::string> args,
                             const gchar *global_channel, bool global_json, Command *command,
                             std::string *text)
{
    const std::string name = command_name(sub);
    RawOptions raw;
    std::vector<GOptionEntry> entries;
    Context context = make_context(sub, &raw, &entries);

    // GLib's parser works on a string vector whose first element is the
    // program; it removes what it reads.
    std::vector<gchar *> strv;
    strv.push_back(g_strdup(name.c_str()));
    for (const std::string &arg : args)
        strv.push_back(g_strdup(arg.c_str()));
    strv.push_back(nullptr);
    gchar **vector = g_new(gchar *, strv.size());
    std::copy(strv.begin(), strv.end(), vector);

    GError *error = nullptr;
    const gboolean parsed = g_option_context_parse_strv(context.get(), &vector, &error);
    Strv remaining(vector);
    if (!parsed) {
        const std::string message = error->message;
        g_error_free(error);
        return usage(text, message, name);
    }
    if (raw.help) {
        *text = context_help(context.get(), name);
        return ParseResult::help;
    }

    std::vector<std::string> positionals;
    bool dashes = false;
    for (gchar **arg = vector + 1; *arg; ++arg) {
        if (!dashes && std::string_view(*arg) == "--") {
            dashes = true;
            continue;
        }
        positionals.emplace_back(*arg);
    }

    if (!raw.channel && global_channel)
        raw.channel = g_strdup(global_channel);
    raw.json = raw.json || global_json;

    std::string message;
    if (!read_values(sub, raw, command, &message) ||
        !read_positionals(sub, positionals, raw, command, &message))
        return usage(text, message, name);
    return ParseResult::run;
}

} // namespace

ParseResult parse_command_line(int argc, const char *const *argv, Command *command,
                               std::string *text)
{
    *command = Command{};

    // Options before the command, up to the first word.
    RawOptions global;
    std::vector<GOptionEntry> entries;
    add_common_entries(&entries, &global);
    entries.push_back(GOptionEntry{});
    Context context(g_option_context_new("COMMAND"));
    g_option_context_set_help_enabled(context.get(), FALSE);
    g_option_context_set_strict_posix(context.get(), TRUE);
    g_option_context_add_main_entries(context.get(), entries.data(), nullptr);

    gchar **vector = g_new0(gchar *, argc + 1);
    for (int i = 0; i < argc; ++i)
        vector[i] = g_strdup(argv[i]);
    GError *error = nullptr;
    const gboolean parsed = g_option_context_parse_strv(context.get(), &vector, &error);
    Strv remaining(vector);
    if (!parsed) {
        const std::string message = error->message;
        g_error_free(error);
        return usage(text, message, "yxptz");
    }

    std::vector<std::string> args;
    for (gchar **arg = vector + 1; *arg; ++arg)
        args.emplace_back(*arg);

    bool help_word = false;
    if (!args.empty() && args[0] == "help") {
        help_word = true;
        args.erase(args.begin());
    }
    if (args.empty()) {
        if (global.help || help_word) {
            *text = std::string(MAIN_HELP) + NUMBERS_NOTE + "\n";
            return ParseResult::help;
        }
        return usage(text, "missing command", "yxptz");
    }

    const std::string word = args[0];
    std::string action_word;
    if (has_actions(word)) {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
            const bool asked = global.help || help_word ||
                               (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h"));
            if (asked) {
                *text = group_help(word.c_str());
                return ParseResult::help;
            }
            return usage(text, "'" + word + "' needs one of: " + action_list(word),
                         "yxptz " + word);
        }
        action_word = args[1];
    }

    const Subcommand *sub = find_subcommand(word, action_word);
    if (!sub) {
        if (action_word.empty() && !has_actions(word))
            return usage(text, "unknown command '" + word + "'", "yxptz");
        return usage(text,
                     "unknown action '" + action_word + "' of '" + word +
                         "' (one of: " + action_list(word) + ")",
                     "yxptz " + word);
    }
    if (global.help || help_word) {
        *text = subcommand_help(*sub);
        return ParseResult::help;
    }

    args.erase(args.begin(), args.begin() + (sub->action_word ? 2 : 1));
    return parse_subcommand(*sub, std::move(args), global.channel, global.json, command, text);
}

} // namespace yxptz_cli
