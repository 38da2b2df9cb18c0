// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The words the bash completion offers, from the command table: the shell
// script (yxptz.bash) hands over the words typed and prints what comes back.
#include "completion.h"

#include <algorithm>
#include <string_view>

#include "table.h"

namespace yxptz
{
namespace
{

// Finds the row of an option that takes a value when word is exactly its long or short form, and
// gives null for a flag, an unknown word or a joined --channel=2, which complete() cuts at the '='
// before asking.
const OptionSpec *valued_option(std::string_view word)
{
    for (const OptionSpec &spec : option_table()) {
        if (!spec.arg)
            continue;
        if (word == std::string("--") + spec.name ||
            (spec.short_name && word == std::string("-") + spec.short_name))
            return &spec;
    }
    return nullptr;
}

bool is_channel(const OptionSpec *spec)
{
    return spec && spec->id == Opt::channel;
}

std::vector<std::string> option_words(Opt options)
{
    std::vector<std::string> list;
    for (const OptionSpec &spec : option_table()) {
        if (has(options, spec.id))
            list.push_back(std::string("--") + spec.name);
    }
    return list;
}

std::vector<std::string> first_words()
{
    std::vector<std::string> list;
    for (const CommandSpec &spec : command_table()) {
        // Rows may share a command word, so it is listed once, where it first occurs.
        if (std::find(list.begin(), list.end(), spec.word) == list.end())
            list.emplace_back(spec.word);
    }
    list.emplace_back("help");
    return list;
}

} // namespace

Completion complete(const std::vector<std::string> &typed)
{
    Completion out;
    // An empty list has no last word to complete; back() below relies on this return.
    if (typed.empty())
        return out;
    const std::string &current = typed.back();
    std::string word;
    std::string action;
    bool helping = false;
    int given = 0;
    // bash splits --channel=2 into "--channel", "=", "2".
    for (std::size_t i = 0; i + 1 < typed.size(); ++i) {
        const std::string &w = typed[i];
        // After -- a leading dash no longer makes an option; an empty word counts as positional
        // too.
        const bool positional = out.dashes || w.empty() || w[0] != '-';
        if (const OptionSpec *valued = positional ? nullptr : valued_option(w)) {
            // With "--channel", "=", "2", "" the first step lands on "=" and the next on "2".
            // Without the final "" the "2" is still being typed, so the bounds check returns an
            // empty answer.
            if (i + 2 < typed.size() && typed[i + 1] == "=")
                ++i;
            if (i + 2 >= typed.size())
                return Completion{}; // the value is being typed
            ++i;
            if (is_channel(valued))
                out.channel = typed[i];
        } else if (!positional) {
            const auto eq = w.find('=');
            if (eq != std::string::npos && is_channel(valued_option(w.substr(0, eq))))
                out.channel = w.substr(eq + 1);
            if (w == "--")
                out.dashes = true;
            out.by_name = out.by_name || w == "--name";
        } else if (w == "help" && word.empty()) {
            // Only a help ahead of the command counts; the words after it are read as the command
            // it asks about, and no presets are offered.
            helping = true;
        } else if (word.empty()) {
            word = w;
        } else if (action.empty() && has_actions(word)) {
            action = w;
        } else {
            ++given;
        }
    }

    Opt options = COMMON_OPTIONS;
    std::vector<std::string> words;
    if (word.empty()) {
        words = first_words();
    } else if (has_actions(word) && action.empty()) {
        words = actions_of(word);
    } else if (const CommandSpec *spec = find_command(word, action)) {
        options = options | spec->options;
        if (spec->positional == Positional::requests)
            words = actions_of(spec->word);
        // A preset is offered only as the first positional after the command and action; given
        // counts those already there.
        out.presets = spec->positional == Positional::preset && !helping && given == 0;
    }
    // A dash begins an option unless -- came before; then it may begin a preset name, so presets
    // stay on offer.
    if (!out.dashes && current.size() > 0 && current[0] == '-') {
        out.presets = false;
        out.words = option_words(options);
        if (word.empty())
            out.words.emplace_back("--version");
    } else if (!out.presets) {
        out.words = std::move(words);
    }
    // Keeps the candidates that begin with the word being typed: "pre" keeps "preset", and an
    // empty word keeps them all.
    std::erase_if(out.words, [&](const std::string &candidate) {
        return candidate.compare(0, current.size(), current) != 0;
    });
    return out;
}

// Channel 2 with --name on the line and no -- gives "presets 2 name -"; without presets or
// matching words the text is empty.
std::string completion_text(const Completion &completion)
{
    if (completion.presets)
        return "presets " + (completion.channel.empty() ? "-" : completion.channel) +
               (completion.by_name ? " name" : " -") + (completion.dashes ? " dashes" : " -") +
               "\n";
    std::string text;
    for (const std::string &word : completion.words)
        text += word + "\n";
    return text;
}

} // namespace yxptz
