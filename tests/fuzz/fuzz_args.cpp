// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The command's argument reader on any command line: the input split at NUL
// bytes is argv. Whatever it is given, the reader answers the same way every
// time; a usage message is short, valid UTF-8 and holds no control
// character but line ends, however long or raw the arguments; and a command
// it accepts keeps every value in its range.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "fuzz_support.h"
#include "text.h"

using namespace yxptz;

namespace
{

constexpr std::size_t MAX_ARGS = 24;
// Generous: a message quotes at most a short excerpt of an argument.
constexpr std::size_t MAX_MESSAGE = 1024;

// Valid UTF-8 whose lines hold no control character.
bool terminal_safe(std::string_view text)
{
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (has_control(text.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool in(YXPTZFixed value, Range range)
{
    return value >= range.min && value <= range.max;
}

void check_command(const Command &c)
{
    FUZZ_CHECK(c.channel >= 1, "channel %d", c.channel);
    FUZZ_CHECK(in(c.move.speed, SPEED), "speed %d", c.move.speed);
    for (YXPTZFixed v : {c.move.pan, c.move.tilt, c.move.zoom})
        FUZZ_CHECK(v == YX_PTZ_MOVEMENT_NO_VALUE || in(v, PAN_TILT_DEGREES), "a value of %d", v);
    FUZZ_CHECK(c.timeout_ms >= 0 && c.timeout_ms <= MAX_SECONDS * 1000, "timeout %lld",
               static_cast<long long>(c.timeout_ms));
    FUZZ_CHECK(c.duration_ms >= -1 && c.duration_ms <= MAX_SECONDS * 1000, "duration %lld",
               static_cast<long long>(c.duration_ms));
    if (c.preset.by_name) {
        const std::string &name = c.preset.name;
        FUZZ_CHECK(!name.empty() && name.size() <= PRESET_NAME_MAX &&
                       g_utf8_validate_len(name.data(), name.size(), nullptr) &&
                       !has_control(name) && first_invisible_format(name) == 0,
                   "a preset name of %zu bytes that the camera refuses", name.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> args{"yxptz"};
    for (std::size_t start = 0; size > 0 && start <= input.size() && args.size() <= MAX_ARGS;) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.emplace_back(input, start, end - start);
        start = end + 1;
    }
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    Command command;
    std::string text;
    const ParseResult result = parse_command_line(argc, argv.data(), &command, &text);
    Command again;
    std::string again_text;
    FUZZ_CHECK(parse_command_line(argc, argv.data(), &again, &again_text) == result &&
                   again_text == text,
               "a second reading differs");

    switch (result) {
    case ParseResult::usage_error:
        FUZZ_CHECK(!text.empty(), "a usage error without a message");
        FUZZ_CHECK(text.size() <= MAX_MESSAGE, "a usage message of %zu bytes", text.size());
        FUZZ_CHECK(terminal_safe(text), "a usage message that is not safe text: %s",
                   escape(text).c_str());
        break;
    case ParseResult::help:
        FUZZ_CHECK(!text.empty() && g_utf8_validate_len(text.data(), text.size(), nullptr),
                   "an empty or broken help");
        break;
    case ParseResult::run:
        check_command(command);
        break;
    }
    return 0;
}
