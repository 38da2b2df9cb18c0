// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The closest known word to a mistyped one, for "did you mean" in usage
// messages.
#ifndef YXPTZ_CLI_SUGGEST_H
#define YXPTZ_CLI_SUGGEST_H

#include <string>
#include <string_view>
#include <vector>

namespace yxptz
{

// The candidate nearest to word: within one edit (an insertion, deletion,
// change or swap of neighbours) for words of up to four characters, two for
// longer ones, or the only candidate that word begins; the first of equals
// counts. Empty when none is close.
std::string closest(std::string_view word, const std::vector<std::string> &candidates);

// " (did you mean 'status'?)" for the closest candidate, or otherwise.
std::string did_you_mean(std::string_view word, const std::vector<std::string> &candidates,
                         const std::string &otherwise = "");

} // namespace yxptz

#endif
