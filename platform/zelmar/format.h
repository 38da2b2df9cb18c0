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

} // namespace zelmar_sim

#endif
