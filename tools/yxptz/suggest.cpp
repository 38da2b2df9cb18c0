// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "suggest.h"

#include <algorithm>

#include "text.h"

namespace yxptz
{
namespace
{

// Edits from a to b, a swap of neighbours counting as one (optimal string
// alignment); stops counting past limit.
std::size_t edits(std::string_view a, std::string_view b, std::size_t limit)
{
    // Each edit changes the length by one at most, so the difference in length is a lower bound
    // and can settle the answer without the table: 'time' against 'timeout' with a limit of 1
    // differs by 3 and gives 2.
    const std::size_t longer = std::max(a.size(), b.size());
    const std::size_t shorter = std::min(a.size(), b.size());
    if (longer - shorter > limit)
        return limit + 1;
    // Three rows of the table: two back, one back, this one.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: the finished row becomes last, and the oldest is
        // overwritten on the next pass. After the final pass the answer is therefore in last, not
        // in row.
        before.swap(last);
        last.swap(row);
    }
    return last[b.size()];
}

} // namespace

std::string closest(std::string_view word, const std::vector<std::string> &candidates)
{
    // An empty word begins every candidate, so the search by beginning would offer a lone
    // candidate for it.
    if (word.empty())
        return {};
    const std::size_t limit = word.size() <= 4 ? 1 : 2;
    std::string best;
    // One past the limit, so the strict comparison below takes only candidates within it and keeps
    // the first of equals.
    std::size_t best_edits = limit + 1;
    for (const std::string &candidate : candidates) {
        const std::size_t n = edits(word, candidate, limit);
        if (n < best_edits) {
            best = candidate;
            best_edits = n;
        }
    }
    if (!best.empty())
        return best;
    // Catches words cut short by more than the limit, such as 'time' for 'timeout'. A repeated
    // candidate counts once; two different ones leave the choice open and give nothing.
    std::vector<std::string> starting;
    for (const std::string &candidate : candidates) {
        if (candidate.size() > word.size() && candidate.compare(0, word.size(), word) == 0 &&
            std::find(starting.begin(), starting.end(), candidate) == starting.end())
            starting.push_back(candidate);
    }
    return starting.size() == 1 ? starting[0] : std::string();
}

std::string did_you_mean(std::string_view word, const std::vector<std::string> &candidates,
                         const std::string &otherwise)
{
    const std::string best = closest(word, candidates);
    return best.empty() ? otherwise : " (did you mean " + quote(best) + "?)";
}

} // namespace yxptz
