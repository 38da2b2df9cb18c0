// The man page and the bash completion as the build makes them: every row of
// the command table, and every option of each, is in both.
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

// What the completion offers for the words typed so far (the last one is
// being completed).
std::set<std::string> complete(const std::string &typed)
{
    const std::string script = std::string("source '") + YXPTZ_COMPLETION +
                               "'; read -ra COMP_WORDS <<< \"$1\"; "
                               "[[ $1 == *' ' ]] && COMP_WORDS+=(''); "
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _yxptz; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    const gchar *argv[] = {"bash", "-c", script.c_str(), "complete", typed.c_str(), nullptr};
    g_autofree gchar *out = nullptr;
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                      nullptr, &out, nullptr, &status, &error)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    std::set<std::string> words;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            words.insert(line);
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

TEST(Completion, OffersEveryCommandAndItsOptions)
{
    std::set<std::string> first;
    for (const CommandSpec &spec : command_table())
        first.insert(spec.word);
    first.insert("help");
    EXPECT_EQ(complete("yxptz "), first);
    EXPECT_EQ(complete("yxptz --"),
              (std::set<std::string>{"--channel", "--json", "--help", "--version"}));

    for (const CommandSpec &spec : command_table()) {
        SCOPED_TRACE(words_of(spec));
        EXPECT_EQ(complete("yxptz -c 2 " + words_of(spec) + " --"),
                  long_options(spec.options | COMMON_OPTIONS));
        if (spec.action_word) {
            EXPECT_EQ(complete(std::string("yxptz ") + spec.word + " ").count(spec.action_word),
                      1u);
        }
    }
}

TEST(Completion, LeavesValuesAloneAndCompletesRequests)
{
    const struct {
        const char *typed;
        std::set<std::string> offered;
    } cases[] = {
        {"yxptz move abs --pan ", {}},         {"yxptz --channel ", {}},
        {"yxptz help mo", {"move"}},           {"yxptz --channel 2 move c", {"cont"}},
        {"yxptz queue request p", {"poll"}},   {"yxptz move abs --pan 3 --s", {"--speed"}},
        {"yxptz preset goto --n", {"--name"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(complete(c.typed), c.offered) << c.typed;
}

} // namespace
