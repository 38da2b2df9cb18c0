// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "args.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <glib.h>

#include "suggest.h"
#include "text.h"

namespace yxptz
{
namespace
{

// How much of a message from GLib's parser (which holds the argument) is
// shown.
constexpr std::size_t PARSER_MESSAGE_CHARS = 64;

// The option values as GLib's parser leaves them, one slot per row of the
// option table; the texts are freed with the record.
struct RawOptions {
    // Slots are found through index_of, so an option's row in option_table() is also its index
    // here. A null text means the option was not given.
    std::array<gchar *, MAX_OPTIONS> values{};
    std::array<gboolean, MAX_OPTIONS> flags{};
    gboolean version = FALSE;

    // Copying is ruled out because the destructor frees the texts, so two copies would free them
    // twice. The option entries also hold addresses of these slots, which a copy would not carry
    // over.
    RawOptions() = default;
    RawOptions(const RawOptions &) = delete;
    RawOptions &operator=(const RawOptions &) = delete;
    ~RawOptions()
    {
        // Slots of options that were not given are still null, which g_free accepts.
        for (gchar *value : values)
            g_free(value);
    }
};

// Works by pointer distance from the start of the table, so it needs a reference to the table's
// own row. A copied OptionSpec would give a meaningless index.
std::size_t index_of(const OptionSpec &option)
{
    return static_cast<std::size_t>(&option - option_table().data());
}

// The id has to be a single option that has a row in the table; any other value ends in the
// assertion below.
const OptionSpec &option(Opt id)
{
    for (const OptionSpec &spec : option_table()) {
        if (spec.id == id)
            return spec;
    }
    g_assert_not_reached();
    // Reached only where GLib's assertions are compiled out; the function still has to return a
    // reference.
    return option_table()[0];
}

// Ties a table row to its slot in raw. GLib writes through that address while parsing, so raw must
// stay where it is until the parse is over.
GOptionEntry entry_of(const OptionSpec &spec, RawOptions *raw)
{
    const std::size_t i = index_of(spec);
    // A row with an argument placeholder takes a value and fills a text slot; one without is a
    // plain flag and fills a gboolean slot.
    if (spec.arg)
        return GOptionEntry{spec.name,       spec.short_name,  0,       G_OPTION_ARG_STRING,
                            &raw->values[i], spec.description, spec.arg};
    return GOptionEntry{spec.name,      spec.short_name,  0,      G_OPTION_ARG_NONE,
                        &raw->flags[i], spec.description, nullptr};
}

// The entries of a command's options, the common ones first; NULL-ended.
std::vector<GOptionEntry> entries_for(Opt options, RawOptions *raw)
{
    std::vector<GOptionEntry> entries;
    for (const OptionSpec &spec : option_table()) {
        // The common options are added to whatever the caller asks for, so Opt::none yields just
        // those. parse_command_line uses this for the options before the command.
        if (has(options | COMMON_OPTIONS, spec.id))
            entries.push_back(entry_of(spec, raw));
    }
    // GLib finds the end of the array by an entry without a long name, so this one has to stay
    // last.
    entries.push_back(GOptionEntry{});
    return entries;
}

std::string description_of(const CommandSpec &spec)
{
    // A command that takes seconds gets the note on seconds in place of the one on numbers; the
    // exit note follows in both cases.
    std::string text =
        std::string(spec.positional == Positional::seconds ? SECONDS_NOTE : NUMBERS_NOTE) + "\n" +
        EXIT_NOTE;
    if (spec.positional == Positional::requests)
        text = std::string(QUEUE_NOTE) + "\n" + text;
    return text;
}

// The caller owns the returned context. The entries are handed back as well, because parse_strv
// searches them for a close match after a failed parse.
GOptionContext *make_context(const CommandSpec &spec, RawOptions *raw,
                             std::vector<GOptionEntry> *entries)
{
    *entries = entries_for(spec.options, raw);
    GOptionContext *context = g_option_context_new(positional_text(spec.positional));
    // GLib's built-in help would print and exit the process. With it off, --help is an ordinary
    // flag and the text goes back to the caller.
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_set_summary(context, spec.summary);
    // GLib keeps its own copy of the description, so the temporary string may end with this
    // statement.
    g_option_context_set_description(context, description_of(spec).c_str());
    g_option_context_add_main_entries(context, entries->data(), nullptr);
    return context;
}

// Puts the command's full name in the usage line by changing the program name for the length of
// one call. The name is global to the process, so it is put back right after.
std::string context_help(GOptionContext *context, const std::string &name)
{
    // The usage line starts with the program name.
    const std::string saved = g_get_prgname() ? g_get_prgname() : "yxptz";
    g_set_prgname(name.c_str());
    g_autofree gchar *help = g_option_context_get_help(context, TRUE, nullptr);
    g_set_prgname(saved.c_str());
    // The std::string result is built before g_autofree releases the GLib text.
    return help;
}

// A usage error: its message, and the pointer to the help of command.
struct Usage {
    std::string *text;
    std::string *hint;
};

ParseResult usage(const Usage &to, const std::string &message, const std::string &command)
{
    *to.text = message;
    *to.hint = "Try '" + command + " --help'.";
    return ParseResult::usage_error;
}

// The first argument that is no option of entries (NULL-ended), when it is
// a long one: the option GLib's parser stopped at. Values are passed over
// as the parser takes them, the next argument included.
std::string unknown_long_option(const std::vector<GOptionEntry> &entries, GStrv strv)
{
    // The long_name test in both lookups keeps the empty end entry from matching, above all in the
    // search by letter, where its short_name is zero.
    auto find_long = [&](std::string_view name) -> const GOptionEntry * {
        for (const GOptionEntry &entry : entries)
            if (entry.long_name && name == entry.long_name)
                return &entry;
        return nullptr;
    };
    auto find_short = [&](char letter) -> const GOptionEntry * {
        for (const GOptionEntry &entry : entries)
            if (entry.long_name && entry.short_name == letter)
                return &entry;
        return nullptr;
    };
    for (gchar **arg = strv + 1; *arg; ++arg) {
        const std::string_view word(*arg);
        // After "--" the parser reads no more options, so nothing beyond it can be the unknown
        // one.
        if (word == "--")
            return {};
        if (word.size() > 2 && word.substr(0, 2) == "--") {
            // Cuts the name out between the dashes and the "=". For "--chanel=2" the "=" is at 8,
            // so six characters from position 2 give "chanel". Without "=", npos - 2 is still
            // larger than any word and substr stops at its end.
            const std::string_view name = word.substr(2, word.find('=') - 2);
            const GOptionEntry *entry = find_long(name);
            // The dashes stay on but the value is dropped, so the result has the same form as the
            // "--name" candidates it is compared with.
            if (!entry)
                return std::string(word.substr(0, word.find('=')));
            // A value that stands apart, as in "--name VALUE", is skipped; otherwise a value with
            // leading dashes would be taken for the unknown option. With "=" the value is part of
            // the word and nothing is skipped.
            if (entry->arg != G_OPTION_ARG_NONE && word.find('=') == std::string_view::npos &&
                arg[1])
                ++arg;
        } else if (word.size() > 1 && word[0] == '-') {
            // Short options may share one word, so each letter is looked up until one takes a
            // value.
            for (std::size_t i = 1; i < word.size(); ++i) {
                const GOptionEntry *entry = find_short(word[i]);
                // The parser stopped at a short option, for which no long name can be suggested,
                // so the result is empty.
                if (!entry)
                    return {};
                // The rest of the word is this option's value. Only when the letter is the last
                // one does the value come from the next argument.
                if (entry->arg != G_OPTION_ARG_NONE) {
                    if (i + 1 == word.size() && arg[1])
                        ++arg;
                    break;
                }
            }
        }
    }
    return {};
}

// GLib's parser on a string vector whose first element is the program; it
// removes what it reads and leaves the rest in *strv. An unknown option
// names the closest known one of entries.
bool parse_strv(GOptionContext *context, const std::vector<GOptionEntry> &entries, GStrv *strv,
                std::string *message)
{
    g_autoptr(GError) error = nullptr;
    if (g_option_context_parse_strv(context, strv, &error))
        return true;
    *message = excerpt(error->message, PARSER_MESSAGE_CHARS);
    // The parser's messages begin with a capital; the command's own do not.
    if (!message->empty())
        (*message)[0] = g_ascii_tolower((*message)[0]);
    if (g_error_matches(error, G_OPTION_ERROR, G_OPTION_ERROR_UNKNOWN_OPTION)) {
        std::vector<std::string> known;
        for (const GOptionEntry &entry : entries)
            if (entry.long_name)
                known.push_back(std::string("--") + entry.long_name);
        *message += did_you_mean(unknown_long_option(entries, *strv), known);
    }
    return false;
}

// Builds a vector that GLib can edit and the caller frees with g_strfreev, which is why every
// string is a separate copy.
GStrv make_strv(const std::string &first, const std::vector<std::string> &rest)
{
    // Two slots more than rest: one for the program name and one for the closing NULL, which
    // g_new0 has already set. Two arguments make four slots.
    GStrv strv = g_new0(gchar *, rest.size() + 2);
    strv[0] = g_strdup(first.c_str());
    for (std::size_t i = 0; i < rest.size(); ++i)
        strv[i + 1] = g_strdup(rest[i].c_str());
    return strv;
}

// The flags first, so that readers can depend on them, then the values.
bool read_options(Opt options, const RawOptions &raw, Command *command, std::string *message)
{
    // A flag without a set function changes nothing in the command here; help, for one, is looked
    // at by parse_command itself.
    for (const OptionSpec &spec : option_table()) {
        if (has(options, spec.id) && !spec.arg && spec.set && raw.flags[index_of(spec)])
            spec.set(command);
    }
    // Values are read in table order, not in the order typed. The first one refused ends the pass
    // with its message, and *command may then be partly filled.
    for (const OptionSpec &spec : option_table()) {
        const gchar *value = raw.values[index_of(spec)];
        if (has(options, spec.id) && spec.arg && value &&
            !spec.read(spec.name, value, command, message))
            return false;
    }
    return true;
}

bool read_positionals(const CommandSpec &spec, const std::vector<std::string> &positionals,
                      Command *command, std::string *message)
{
    // The words are added behind the request that parse_command took from the action word, so
    // having no further words is fine.
    if (spec.positional == Positional::requests) {
        for (const std::string &word : positionals) {
            YXPTZControlQueueRequest request{};
            if (!queue_request_of(word, &request)) {
                *message = "unknown request " + quote(word) +
                           did_you_mean(word, actions_of("queue"),
                                        " (one of: " + action_list("queue") + ")");
                return false;
            }
            command->requests.push_back(request);
        }
        return true;
    }
    // Also the index of the first argument too many: with one wanted and two given, positionals[1]
    // is the one named in the message.
    const std::size_t wanted = spec.positional == Positional::none ? 0 : 1;
    if (positionals.size() > wanted) {
        *message = "unexpected argument " + quote(positionals[wanted]);
        return false;
    }
    if (wanted == 0)
        return true;
    if (positionals.empty()) {
        *message = std::string("missing ") + positional_text(spec.positional);
        return false;
    }
    if (spec.positional == Positional::seconds)
        return read_camera_seconds(positionals[0], &command->advance_us, message);
    // The argument is always a name here, so even one made of digits is stored by name and not as
    // a number.
    if (spec.positional == Positional::name) {
        if (!read_preset_name(positionals[0], message))
            return false;
        command->preset.by_name = true;
        command->preset.name = positionals[0];
        return true;
    }
    // command->by_name comes from an option, so read_options has to run before this function.
    return read_preset_ref(positionals[0], command->by_name, &command->preset, message);
}

ParseResult parse_command(const CommandSpec &spec, const std::vector<std::string> &args,
                          const RawOptions &global, Command *command, const Usage &error)
{
    std::string *text = error.text;
    const std::string name = command_name(spec);
    RawOptions raw;
    std::vector<GOptionEntry> entries;
    g_autoptr(GOptionContext) context = make_context(spec, &raw, &entries);
    g_auto(GStrv) strv = make_strv(name, args);
    std::string message;
    if (!parse_strv(context, entries, &strv, &message))
        return usage(error, message, name);
    if (raw.flags[index_of(option(Opt::help))]) {
        *text = context_help(context, name);
        return ParseResult::help;
    }

    std::vector<std::string> positionals;
    bool dashes = false;
    for (gchar **arg = strv + 1; *arg; ++arg) {
        if (!dashes && std::string_view(*arg) == "--") {
            dashes = true;
            continue;
        }
        positionals.emplace_back(*arg);
    }

    command->action = spec.action;
    if (spec.positional == Positional::requests) {
        YXPTZControlQueueRequest first{};
        queue_request_of(spec.action_word, &first);
        command->requests.push_back(first);
    }
    // Options before the command count unless the command repeats them.
    const std::size_t channel = index_of(option(Opt::channel));
    const gchar *channel_text = raw.values[channel] ? raw.values[channel] : global.values[channel];
    if (channel_text && !option(Opt::channel).read("channel", channel_text, command, &message))
        return usage(error, message, name);
    if (global.flags[index_of(option(Opt::json))])
        command->json = true;
    if (!read_options(spec.options | Opt::json, raw, command, &message) ||
        !read_positionals(spec, positionals, command, &message) ||
        (spec.check && !spec.check(command, &message)))
        return usage(error, message, name);
    return ParseResult::run;
}

// "  word     text" lines with the texts in one column.
std::string two_columns(const std::vector<std::pair<std::string, std::string>> &rows)
{
    // Measured in display columns rather than bytes, so that texts outside ASCII line up too. The
    // two spaces added below separate the longest word from its text.
    std::size_t width = 0;
    for (const auto &row : rows)
        width = std::max(width, display_width(row.first));
    std::string text;
    for (const auto &row : rows)
        text += "  " + pad_right(row.first, width + 2) + row.second + "\n";
    return text;
}

} // namespace

std::string main_help()
{
    std::vector<std::pair<std::string, std::string>> commands;
    for (const CommandSpec &spec : command_table()) {
        // Six is the length of "yxptz " with its space; the list shows the words after it.
        std::string words = command_name(spec).substr(6);
        // positional_text gives an empty string for a command without arguments, hence the test of
        // its first character.
        if (*positional_text(spec.positional))
            words += std::string(" ") + positional_text(spec.positional);
        commands.emplace_back(words, spec.brief);
    }
    // help and, further down, --version are handled by parse_command_line and have no table row,
    // so they are added by hand.
    commands.emplace_back("help [COMMAND [ACTION]]", "help on a command");
    std::vector<std::pair<std::string, std::string>> options;
    for (const OptionSpec &spec : option_table()) {
        if (!has(COMMON_OPTIONS, spec.id))
            continue;
        std::string words = spec.short_name ? std::string("-") + spec.short_name + ", " : "";
        words += std::string("--") + spec.name + (spec.arg ? std::string("=") + spec.arg : "");
        options.emplace_back(words, spec.description);
    }
    options.emplace_back("--version", "Show the version of yxptz");
    return "Usage:\n"
           "  yxptz [OPTION…] COMMAND [ARGUMENT…]\n"
           "\n"
           "Steers the pan, tilt and zoom of a camera through libyxptz.\n"
           "\n"
           "Commands:\n" +
           two_columns(commands) + "\nOptions (also after the command):\n" + two_columns(options) +
           "\n'yxptz COMMAND --help' shows the options of a command.\n" + NUMBERS_NOTE + "\n" +
           EXIT_NOTE + "\n";
}

std::string group_help(std::string_view word)
{
    std::string text = "Usage:\n  yxptz " + std::string(word) + " ACTION [OPTION…]\n\nActions:\n";
    std::vector<std::pair<std::string, std::string>> actions;
    bool queue = false;
    // Picks the rows that share the word and have an action. The queue note is collected in a
    // flag, so it appears once however many rows would call for it.
    for (const CommandSpec &spec : command_table()) {
        if (!spec.action_word || word != spec.word)
            continue;
        std::string words = spec.action_word;
        if (*positional_text(spec.positional))
            words += std::string(" ") + positional_text(spec.positional);
        actions.emplace_back(words, spec.summary);
        queue = queue || spec.positional == Positional::requests;
    }
    text += two_columns(actions);
    if (queue)
        text += std::string("\n") + QUEUE_NOTE + "\n";
    return text + "\n'yxptz " + std::string(word) +
           " ACTION --help' shows the options of an action.\n";
}

std::string command_help(const CommandSpec &spec)
{
    // Nothing is parsed here; the record only gives the entries addresses to point to.
    RawOptions raw;
    std::vector<GOptionEntry> entries;
    g_autoptr(GOptionContext) context = make_context(spec, &raw, &entries);
    return context_help(context, command_name(spec));
}

namespace
{

ParseResult parse_line(int argc, const char *const *argv, Command *command, const Usage &error)
{
    std::string *text = error.text;
    *command = Command{};
    // Whether the answer is JSON is known even of a command line that is
    // wrong, so that a usage error comes out as JSON too.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        command->json = command->json || std::string_view(argv[i]) == "--json";

    // Options before the command, up to the first word.
    RawOptions global;
    std::vector<GOptionEntry> entries = entries_for(Opt::none, &global);
    entries.insert(entries.end() - 1, GOptionEntry{"version", 0, 0, G_OPTION_ARG_NONE,
                                                   &global.version, nullptr, nullptr});
    g_autoptr(GOptionContext) context = g_option_context_new("COMMAND");
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_set_strict_posix(context, TRUE);
    g_option_context_add_main_entries(context, entries.data(), nullptr);

    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i)
        rest.emplace_back(argv[i]);
    g_auto(GStrv) strv = make_strv(argc > 0 ? argv[0] : "yxptz", rest);
    std::string message;
    if (!parse_strv(context, entries, &strv, &message))
        return usage(error, message, "yxptz");
    if (global.version) {
        *text = std::string("yxptz ") + YXPTZ_VERSION + "\n";
        return ParseResult::help;
    }

    std::vector<std::string> args;
    for (gchar **arg = strv + 1; *arg; ++arg)
        args.emplace_back(*arg);

    const bool help =
        global.flags[index_of(option(Opt::help))] || (!args.empty() && args[0] == "help");
    if (!args.empty() && args[0] == "help")
        args.erase(args.begin());
    if (args.empty()) {
        if (help) {
            *text = main_help();
            return ParseResult::help;
        }
        return usage(error, "missing command", "yxptz");
    }

    const std::string word = args[0];
    std::string action_word;
    if (has_actions(word)) {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
            if (help || (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h"))) {
                *text = group_help(word);
                return ParseResult::help;
            }
            return usage(error, quote(word) + " needs one of: " + action_list(word),
                         "yxptz " + word);
        }
        action_word = args[1];
    }

    const CommandSpec *spec = find_command(word, action_word);
    if (!spec) {
        if (!has_actions(word)) {
            std::vector<std::string> words{"help"};
            for (const CommandSpec &one : command_table())
                words.emplace_back(one.word);
            return usage(error, "unknown command " + quote(word) + did_you_mean(word, words),
                         "yxptz");
        }
        return usage(
            error,
            "unknown action " + quote(action_word) + " of " + quote(word) +
                did_you_mean(action_word, actions_of(word), " (one of: " + action_list(word) + ")"),
            "yxptz " + word);
    }
    if (help) {
        *text = command_help(*spec);
        return ParseResult::help;
    }

    args.erase(args.begin(), args.begin() + (spec->action_word ? 2 : 1));
    return parse_command(*spec, args, global, command, error);
}

} // namespace

ParseResult parse_command_line(int argc, const char *const *argv, Command *command,
                               std::string *text, std::string *hint)
{
    std::string own_hint;
    std::string *to = hint ? hint : &own_hint;
    to->clear();
    const ParseResult result = parse_line(argc, argv, command, Usage{text, to});
    if (result == ParseResult::usage_error && !hint)
        *text += "\n" + own_hint;
    return result;
}

} // namespace yxptz
