// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The man page as the build makes it and the words the bash completion
// offers: every row of the command table, and every option of each, is in
// both.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "completion.h"
#include "table.h"

using namespace yxptz;

namespace
{

std::string read_file(const char *path)
{
    g_autofree gchar *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &contents, &length, nullptr))
        return {};
    return std::string(contents, length);
}

std::string words_of(const CommandSpec &spec)
{
    return command_name(spec).substr(6);
}

std::set<std::string> long_options(Opt options)
{
    std::set<std::string> names;
    for (const OptionSpec &spec : option_table()) {
        if (has(options, spec.id))
            names.insert(std::string("--") + spec.name);
    }
    return names;
}

TEST(ManPage, DescribesEveryCommandAndOption)
{
    const std::string man = read_file(YXPTZ_MAN_PAGE);
    ASSERT_FALSE(man.empty()) << YXPTZ_MAN_PAGE;
    EXPECT_EQ(man.find(".TH YXPTZ 1 \"\" \"yxptz " YXPTZ_VERSION "\""), 0u) << man.substr(0, 80);
    for (const CommandSpec &spec : command_table()) {
        SCOPED_TRACE(words_of(spec));
        // The command's section runs to the next one.
        const auto at = man.find(".SS \"" + words_of(spec));
        ASSERT_NE(at, std::string::npos);
        const std::string section = man.substr(at, man.find(".SS", at + 1) - at);
        for (const OptionSpec &option : option_table()) {
            if (!has(spec.options, option.id))
                continue;
            std::string name = "\\-\\-" + std::string(option.name);
            for (std::size_t dash = name.find('-', 4); dash != std::string::npos;
                 dash = name.find('-', dash + 2))
                name.replace(dash, 1, "\\-"); // --pan-tilt as roff spells it
            EXPECT_NE(section.find(name), std::string::npos) << option.name;
        }
    }
    for (const char *common : {"\\-\\-channel", "\\-\\-json", "\\-\\-help", "\\-\\-version"})
        EXPECT_NE(man.find(common), std::string::npos) << common;
    EXPECT_NE(man.find(".SH SEE ALSO\n.BR yxptz\\-virtual\\-camera (7)"), std::string::npos);
}

// What the completion offers is tried in bash by completion_test.sh; here,
// that it offers every row of the table with its options.
TEST(Completion, OffersEveryCommandAndItsOptions)
{
    std::set<std::string> first;
    for (const CommandSpec &spec : command_table()) {
        SCOPED_TRACE(words_of(spec));
        first.insert(spec.word);
        std::vector<std::string> typed{spec.word};
        if (spec.action_word) {
            typed.push_back(spec.action_word);
            const std::vector<std::string> actions = complete({spec.word, ""}).words;
            EXPECT_NE(std::find(actions.begin(), actions.end(), spec.action_word), actions.end());
        }
        typed.push_back("--");
        const std::vector<std::string> options = complete(typed).words;
        EXPECT_EQ(std::set<std::string>(options.begin(), options.end()),
                  long_options(spec.options | COMMON_OPTIONS));
        typed.back() = "";
        EXPECT_EQ(complete(typed).presets, spec.positional == Positional::preset);
    }
    first.insert("help");
    const std::vector<std::string> words = complete({""}).words;
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()), first);
}

// The preset names' context: the channel, and what the line holds already
// that changes how a name must be inserted.
TEST(Completion, TellsTheScriptHowToInsertPresetNames)
{
    const struct {
        std::vector<std::string> typed;
        const char *text;
    } cases[] = {
        {{"preset", "goto", ""}, "presets - - -\n"},
        {{"-c", "2", "preset", "set", "fr"}, "presets 2 - -\n"},
        {{"preset", "goto", "--channel", "=", "3", ""}, "presets 3 - -\n"},
        {{"--channel", "=", "5", "preset", "goto", ""}, "presets 5 - -\n"},
        {{"preset", "goto", "--channel=4", ""}, "presets 4 - -\n"},
        {{"preset", "remove", "--name", ""}, "presets - name -\n"},
        {{"preset", "goto", "--", ""}, "presets - - dashes\n"},
        {{"preset", "goto", "--", "-"}, "presets - - dashes\n"},
        {{"preset", "goto", "gate", ""}, ""},
        {{"help", "preset", "goto", ""}, ""},
        {{"preset", "goto", "--speed", ""}, ""},
        {{"preset", "goto", "--sp"}, "--speed\n"},
        {{"move", "abs", "--pan", "=", ""}, ""},
        {{"preset", "goto", "--channel", "=", ""}, ""},
        {{"yxptz-unknown", ""}, ""},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const std::string &word : c.typed)
            line += "'" + word + "' ";
        EXPECT_EQ(completion_text(complete(c.typed)), c.text) << line;
    }
}

// Every variable that the command, the package reader and the virtual
// camera read, by name in their sources or by the list of those read
// through a constant, is in the man page's ENVIRONMENT.
TEST(ManPage, ListsEveryVariableThatIsRead)
{
    const std::string man = read_file(YXPTZ_MAN_PAGE);
    const auto start = man.find(".SH ENVIRONMENT");
    ASSERT_NE(start, std::string::npos);
    const std::string environment = man.substr(start, man.find(".SH", start + 1) - start);

    std::set<std::string> names = {"YX_PACKAGE_CONF",  "ZELMAR_SIM_CONFIG",
                                   "ZELMAR_SIM_STATE", "ZELMAR_SIM_TIME_SCALE",
                                   "ZELMAR_SIM_CLOCK", "ZELMAR_SIM_LOCK_TIMEOUT",
                                   "ZELMAR_SIM_TRACE", "ZELMAR_SIM_FAIL",
                                   "XDG_STATE_HOME",   "HOME"};
    g_autoptr(GRegex) read =
        g_regex_new("getenv\\(\"([A-Z_]+)\"\\)", G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT, nullptr);
    for (const char *folder : {"platform/zelmar", "platform/package", "tools/yxptz"}) {
        const std::string path = std::string(YXPTZ_SOURCE_DIR) + "/" + folder;
        g_autoptr(GDir) dir = g_dir_open(path.c_str(), 0, nullptr);
        ASSERT_NE(dir, nullptr) << path;
        while (const gchar *file = g_dir_read_name(dir)) {
            if (!g_str_has_suffix(file, ".cpp"))
                continue;
            const std::string source = read_file((path + "/" + file).c_str());
            g_autoptr(GMatchInfo) match = nullptr;
            g_regex_match(read, source.c_str(), G_REGEX_MATCH_DEFAULT, &match);
            for (; g_match_info_matches(match); g_match_info_next(match, nullptr)) {
                g_autofree gchar *name = g_match_info_fetch(match, 1);
                names.insert(name);
            }
        }
    }
    for (const std::string &name : names) {
        // The name as a word of its own: HOME is not XDG_STATE_HOME.
        bool found = false;
        for (auto at = environment.find(name); at != std::string::npos && !found;
             at = environment.find(name, at + 1)) {
            const auto end = at + name.size();
            auto part_of_name = [](char c) { return g_ascii_isupper(c) || c == '_'; };
            found = (at == 0 || !part_of_name(environment[at - 1])) &&
                    (end == environment.size() || !part_of_name(environment[end]));
        }
        EXPECT_TRUE(found) << name << " is not in the ENVIRONMENT of the man page";
    }
}

// The note on the control queue is said once, not with every request.
TEST(ManPage, SaysTheQueueNoteOnce)
{
    const std::string man = read_file(YXPTZ_MAN_PAGE);
    const std::string start = std::string(QUEUE_NOTE).substr(0, 30);
    const auto first = man.find(start);
    ASSERT_NE(first, std::string::npos) << start;
    EXPECT_EQ(man.find(start, first + 1), std::string::npos);
}

} // namespace
