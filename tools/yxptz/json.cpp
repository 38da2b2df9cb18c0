// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "json.h"

#include <cmath>
#include <cstdio>

#include <glib.h>

#include "decimal.h"
#include "text.h"

namespace yxptz
{

std::string json_quote(const std::string &value)
{
    std::string out = "\"";
    const char *p = value.data();
    const char *end = p + value.size();
    while (p < end) {
        // GLib takes a NUL byte for the end of the text.
        const gunichar c = *p == '\0' ? 0 : g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A byte that starts no character: JSON text is UTF-8.
            out += "\ufffd";
            // Only one byte is skipped, so decoding resumes at the very next one: a three-byte
            // character cut off after two bytes gives two replacement characters.
            // g_utf8_next_char() below goes by the lead byte alone and could step past end here.
            ++p;
            continue;
        }
        const char *next = g_utf8_next_char(p);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_invisible_format(c)) {
            // The same string, but nothing in it acts on a terminal that
            // shows the JSON text.
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(p, next);
        }
        p = next;
    }
    return out + "\"";
}

// first_ holds one flag per open object or array, true until its first member is written. In a new
// object, integer("a", 1) and integer("b", 2) add "a":1 and then ,"b":2. With nothing open, no
// comma is written.
void Json::key(const char *key)
{
    if (!first_.empty()) {
        if (!first_.back())
            text_ += ',';
        first_.back() = false;
    }
    if (key)
        text_ += json_quote(key) + ':';
}

Json &Json::begin_object(const char *key)
{
    // The comma and key belong to the enclosing level, so they are written before the new level's
    // flag is pushed.
    this->key(key);
    text_ += '{';
    first_.push_back(true);
    return *this;
}

// Needs an open level from begin_object(), since pop_back() on an empty vector is undefined.
Json &Json::end_object()
{
    text_ += '}';
    first_.pop_back();
    return *this;
}

Json &Json::begin_array(const char *key)
{
    this->key(key);
    text_ += '[';
    first_.push_back(true);
    return *this;
}

Json &Json::end_array()
{
    text_ += ']';
    first_.pop_back();
    return *this;
}

Json &Json::string(const char *key, const std::string &value)
{
    this->key(key);
    text_ += json_quote(value);
    return *this;
}

Json &Json::integer(const char *key, gint64 value)
{
    this->key(key);
    text_ += std::to_string(value);
    return *this;
}

Json &Json::boolean(const char *key, bool value)
{
    this->key(key);
    text_ += value ? "true" : "false";
    return *this;
}

Json &Json::fixed(const char *key, YXPTZFixed value)
{
    this->key(key);
    text_ += format_fixed(value);
    return *this;
}

// Nine significant digits identify any finite float, so six to eight are tried first: 0.1f gives
// 0.1, and 1.0f / 3 gives 0.33333334.
std::string format_float(float value)
{
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    for (int precision = 6; precision < 9; ++precision) {
        g_ascii_formatd(buffer, sizeof buffer, ("%." + std::to_string(precision) + "g").c_str(),
                        value);
        if (static_cast<float>(g_ascii_strtod(buffer, nullptr)) == value)
            return buffer;
    }
    return g_ascii_formatd(buffer, sizeof buffer, "%.9g", value);
}

// The text goes in as it stands, without quotes, so it must already be a valid JSON number.
Json &Json::number(const char *key, const std::string &decimal)
{
    this->key(key);
    text_ += decimal;
    return *this;
}

Json &Json::real(const char *key, float value)
{
    // JSON has no NaN or infinity. null() writes the key itself, so this return has to come before
    // key().
    if (!std::isfinite(value))
        return null(key);
    this->key(key);
    text_ += format_float(value);
    return *this;
}

Json &Json::null(const char *key)
{
    this->key(key);
    text_ += "null";
    return *this;
}

} // namespace yxptz
