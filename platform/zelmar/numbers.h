// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Strict number parsing of a whole string, for the configuration, the
// environment and the state file.
#ifndef ZELMAR_SIM_NUMBERS_H
#define ZELMAR_SIM_NUMBERS_H

#include <string>

#include <glib.h>

namespace zelmar_sim
{

// A decimal or 0x-hexadecimal integer, with an optional sign.
bool parse_int(const std::string &text, gint64 &out);
// A finite decimal number (C locale), without leading space.
bool parse_double(const std::string &text, double &out);

// What a person writes in a setting: a whole number in plain decimal
// (digits with an optional minus), and with `hex` also 0x hexadecimal.
bool parse_plain_int(const std::string &text, bool hex, gint64 &out);
// A number in plain decimal: digits with an optional minus and fraction,
// no exponent, no space, no hexadecimal.
bool parse_plain_decimal(const std::string &text, double &out);

} // namespace zelmar_sim

#endif
