// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// What the bash completion offers for the words typed so far, made from the
// command table; `yxptz --completion-helper WORD…` prints it for the shell
// script, which asks the camera itself for preset names.
#ifndef YXPTZ_CLI_COMPLETION_H
#define YXPTZ_CLI_COMPLETION_H

#include <string>
#include <vector>

namespace yxptz
{

struct Completion {
    // The commands, actions, requests or options that begin with the word
    // being typed.
    std::vector<std::string> words;
    // Or the names of the presets, asked of the camera: on the channel the
    // line names (empty: the default), and whether --name or -- is already
    // on the line (a name of digits needs the first, one that begins with
    // a dash the second, to mean the name).
    bool presets = false;
    std::string channel;
    bool by_name = false;
    bool dashes = false;
};

// typed: the words after the program, as bash splits them (an option's '='
// a word of its own), the last the one being typed (maybe empty).
Completion complete(const std::vector<std::string> &typed);

// The answer as the script reads it: one word a line, or the line
// "presets CHANNEL NAME DASHES" ('-' for an empty or false field).
std::string completion_text(const Completion &completion);

} // namespace yxptz

#endif
