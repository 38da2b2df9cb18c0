// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's request-body reader on any bytes, as a client on an open port
// may send them. It answers the same way every time; what it takes is one
// object from '{' to '}' of valid UTF-8 without NUL; a problem is a short
// message of valid UTF-8; and every member it hands out is in its range: a
// number in the range asked for, a whole number within its bounds, a
// string of valid UTF-8 without NUL.
#include <cstdint>
#include <string>
#include <string_view>

#include "body.h"
#include "fuzz_support.h"
#include "values.h"

using namespace yxptz;
using yxptz::view::Body;

namespace
{

// Generous: a problem names a member or quotes nothing of the body.
constexpr std::size_t MAX_PROBLEM = 512;

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n\r");
    const auto last = text.find_last_not_of(" \t\n\r");
    return first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, last - first + 1);
}

void check_members(Body &body)
{
    static constexpr const char *NAMES[] = {"pan",  "tilt",   "zoom",    "speed",    "number",
                                            "name", "client", "request", "pan_tilt", ""};
    for (const char *name : NAMES) {
        for (const Range range : {PAN_TILT_DEGREES, ZOOM_ABSOLUTE, CONTINUOUS_SPEED}) {
            Body copy = body;
            YXPTZFixed value = 0;
            if (copy.fixed(name, range, &value) && copy.has(name))
                FUZZ_CHECK(value >= range.min && value <= range.max, "%s: %d", name, value);
        }
        Body copy = body;
        gint64 whole = 0;
        if (copy.whole(name, 1, G_MAXINT32, &whole))
            FUZZ_CHECK(whole >= 1 && whole <= G_MAXINT32, "%s: %lld", name,
                       static_cast<long long>(whole));
        copy = body;
        std::string text;
        if (copy.string(name, false, &text))
            FUZZ_CHECK(g_utf8_validate_len(text.data(), text.size(), nullptr),
                       "%s: a string of %zu bytes that is not UTF-8 without NUL", name,
                       text.size());
        copy = body;
        bool flag = false;
        copy.boolean(name, &flag);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    Body body(input);
    const Body again(input);
    FUZZ_CHECK(body.ok() == again.ok() && body.problem() == again.problem(),
               "a second reading differs");
    if (!body.ok()) {
        const std::string &problem = body.problem();
        FUZZ_CHECK(!problem.empty() && problem.size() <= MAX_PROBLEM &&
                       g_utf8_validate_len(problem.data(), problem.size(), nullptr),
                   "a problem of %zu bytes that is not short UTF-8", problem.size());
        return 0;
    }
    const std::string_view object = trimmed(input);
    FUZZ_CHECK(object.size() >= 2 && object.front() == '{' && object.back() == '}',
               "took %zu bytes that are not one object", size);
    FUZZ_CHECK(g_utf8_validate_len(input.data(), input.size(), nullptr),
               "took %zu bytes that are not UTF-8 without NUL", size);
    check_members(body);
    return 0;
}
