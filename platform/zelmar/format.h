// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// printf-style formatting into a std::string, for messages and trace lines.
#ifndef ZELMAR_SIM_FORMAT_H
#define ZELMAR_SIM_FORMAT_H

#include <string>

#include <glib.h>

namespace zelmar_sim
{

std::string format(const char *fmt, ...) G_GNUC_PRINTF(1, 2);

// The text with every control character (C0, DEL and C1) written as an
// escape (\e, \n, \t, \r, \xNN or \uNNNN) and every byte that starts no
// UTF-8 character as \xNN, so that a message quoting a corrupt file cannot
// steer the terminal it is printed on.
std::string shown(const char *text);

} // namespace zelmar_sim

#endif
