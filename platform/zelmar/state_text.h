// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The text form of the camera's state: the key file of the state file
// (state.h has the model, store.h where it is kept).
#ifndef ZELMAR_SIM_STATE_TEXT_H
#define ZELMAR_SIM_STATE_TEXT_H

#include <string>

#include <glib.h>

#include "config.h"
#include "state.h"

namespace zelmar_sim
{

// The key-file text of the state.
std::string state_to_text(const State &state);

// Parses and validates a state text against the configuration. On any fault
// fails with a message that says what is wrong (the caller names the file).
gboolean state_from_text(const char *text, gsize length, const Config &config, State &out,
                         GError **error);

} // namespace zelmar_sim

#endif
