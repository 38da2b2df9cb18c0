// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The man page and the bash completion as the build makes them: every row of
// the command table, and every option of each, is in both.
#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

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

// The words of the completion's case for one command: the line
//     "move abs") options="--channel …" [words="…"] ;;
std::set<std::string> completion_words(const std::string &script, const std::string &key,
                                       const char *list)
{
    const auto at = script.find("    \"" + key + "\") ");
    if (at == std::string::npos)
        return {};
    const std::string line = script.substr(at, script.find('\n', at) - at);
    const auto start = line.find(std::string(list) + "=\"");
    if (start == std::string::npos)
        return {};
    const auto from = start + std::strlen(list) + 2;
    std::set<std::string> words;
    std::istringstream split(line.substr(from, line.find('"', from) - from));
    for (std::string word; split >> word;)
        words.insert(word);
    return words;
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
}

// What the completion offers is tried in bash by completion_test.sh; here,
// that its cases hold every row of the table with its options.
TEST(Completion, HoldsEveryCommandAndItsOptions)
{
    const std::string script = read_file(YXPTZ_COMPLETION);
    ASSERT_FALSE(script.empty()) << YXPTZ_COMPLETION;
    std::vector<std::string> first;
    for (const CommandSpec &spec : command_table()) {
        SCOPED_TRACE(words_of(spec));
        if (std::find(first.begin(), first.end(), spec.word) == first.end())
            first.push_back(spec.word);
        EXPECT_EQ(completion_words(script, words_of(spec), "options"),
                  long_options(spec.options | COMMON_OPTIONS));
        if (spec.action_word) {
            EXPECT_NE(script.find(std::string(spec.word) + ") words=\""), std::string::npos);
        }
    }
    std::string line = "words=\"";
    for (const std::string &word : first)
        line += word + " ";
    EXPECT_NE(script.find(line + "help\""), std::string::npos) << line;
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
