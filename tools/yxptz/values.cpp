// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "values.h"

#include <glib.h>

#include "decimal.h"
#include "text.h"

namespace yxptz
{

// Turns argument text into checked values, or into the message that says why it was refused. The
// number readers leave parsing and range checks to functions that return a ParseStatus, and word
// each failure with quote() or excerpt() so that control characters in the argument arrive
// escaped. Preset names pass a chain of checks instead, from length to encoding to single
// characters. read_preset_ref() first decides between number and name, and uses read_preset_name()
// for the latter.
std::string range_text(Range range)
{
    return format_fixed(range.min) + " to " + format_fixed(range.max);
}

bool read_fixed(const char *option, std::string_view text, Range range, YXPTZFixed *out,
                std::string *message)
{
    switch (fixed_from_decimal_nearest(text, range, out)) {
    case ParseStatus::ok:
        return true;
    case ParseStatus::malformed:
        *message = std::string("--") + option + ": " + quote(text) + " is not a decimal number";
        return false;
    case ParseStatus::out_of_range:
        *message = std::string("--") + option + ": " + excerpt(text) + " is out of range (" +
                   range_text(range) + ")";
        return false;
    }
    return false;
}

bool read_seconds(const char *option, std::string_view text, gint64 min_ms, gint64 *out_ms,
                  std::string *message)
{
    // The scale of 1000 gives milliseconds, so both bounds are in milliseconds too: 86400 seconds
    // is 86400000.
    switch (decimal_to_scaled(text, 1000, min_ms, MAX_SECONDS * 1000, out_ms)) {
    case ParseStatus::ok:
        return true;
    case ParseStatus::malformed:
        *message = std::string("--") + option + ": " + quote(text) + " is not a number of seconds";
        return false;
    // The lower bound is worded for a min_ms of 0 or 1 only: one millisecond is shown as 0.001.
    case ParseStatus::out_of_range:
        *message = std::string("--") + option + ": " + excerpt(text) + " is out of range (" +
                   (min_ms == 0 ? "0" : "0.001") + " to " + std::to_string(MAX_SECONDS) +
                   " seconds)";
        return false;
    }
    return false;
}

bool read_whole(const char *option, std::string_view text, gint64 min, gint64 max, gint64 *out,
                std::string *message)
{
    std::int64_t value = 0;
    // Malformed and out-of-range text share one message, since it names both the form and the
    // range expected.
    if (parse_integer(text, min, max, &value) != ParseStatus::ok) {
        *message = std::string("--") + option + ": " + quote(text) +
                   " is not a whole number from " + std::to_string(min) + " to " +
                   std::to_string(max);
        return false;
    }
    *out = value;
    return true;
}

bool read_camera_seconds(std::string_view text, gint64 *out_us, std::string *message)
{
    // Even a negative that rounds to 0: the clock only goes forward.
    if (!text.empty() && text[0] == '-') {
        *message = "the advance " + excerpt(text) + " is negative; the clock only goes forward";
        return false;
    }
    // The upper bound is 86400000000 microseconds, which needs the 64-bit type of MAX_SECONDS.
    switch (decimal_to_scaled(text, 1000000, 0, MAX_SECONDS * 1000000, out_us)) {
    case ParseStatus::ok:
        return true;
    case ParseStatus::malformed:
        *message = "the advance " + quote(text) + " is not a number of seconds";
        return false;
    case ParseStatus::out_of_range:
        *message = "the advance " + excerpt(text) + " is out of range (0 to " +
                   std::to_string(MAX_SECONDS) + " seconds)";
        return false;
    }
    return false;
}

bool read_channel(std::string_view text, gint *channel, std::string *message)
{
    std::int64_t value = 0;
    // The upper bound of G_MAXINT32 is what lets the value be cast to gint without loss.
    switch (parse_integer(text, 1, G_MAXINT32, &value)) {
    case ParseStatus::ok:
        *channel = static_cast<gint>(value);
        return true;
    case ParseStatus::malformed:
        *message = "--channel: " + quote(text) + " is not a whole number";
        return false;
    case ParseStatus::out_of_range:
        *message =
            "--channel: " + excerpt(text) + " is out of range (channels are numbered from 1)";
        return false;
    }
    return false;
}

bool read_preset_name(std::string_view text, std::string *message)
{
    if (text.empty()) {
        *message = "the preset name is empty";
        return false;
    }
    // size() counts bytes, not characters: 21 characters of three bytes fit exactly, and 22 make
    // 66 bytes and are refused.
    if (text.size() > PRESET_NAME_MAX) {
        *message = "the preset name " + quote(text) + " is longer than " +
                   std::to_string(PRESET_NAME_MAX) + " bytes";
        return false;
    }
    // Must come before the two character checks below: they stop at the first invalid byte and
    // return the same result as when nothing was found.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        *message = "the preset name is not valid UTF-8";
        return false;
    }
    if (has_control(text)) {
        *message = "the preset name contains a control character";
        return false;
    }
    // The message gives the code point, such as U+200E, because the character itself could not be
    // seen.
    if (const gunichar c = first_invisible_format(text)) {
        char code[16];
        g_snprintf(code, sizeof code, "U+%04X", c);
        *message =
            std::string("the preset name contains an invisible format character (") + code + ")";
        return false;
    }
    return true;
}

bool read_preset_ref(std::string_view text, bool by_name, PresetRef *ref, std::string *message)
{
    std::int64_t number = 0;
    const bool digits =
        !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    // Only plain digits make a number, so "-1" and "1a" are read as names. With by_name, a preset
    // named "12" can still be reached.
    if (digits && !by_name) {
        if (parse_integer(text, 1, G_MAXINT32, &number) != ParseStatus::ok) {
            *message = "preset number " + excerpt(text) + " is out of range (1 to 2147483647)";
            return false;
        }
        // ref->name is left as it was; by_name tells which of the two fields to read.
        ref->by_name = false;
        ref->number = static_cast<gint32>(number);
        return true;
    }
    if (!read_preset_name(text, message))
        return false;
    ref->by_name = true;
    ref->name = std::string(text);
    return true;
}

} // namespace yxptz
