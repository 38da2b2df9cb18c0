// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The JSON of the shared records, written the same way by the command's
// --json output and by the view's state.
#ifndef YXPTZ_TOOLS_RECORD_JSON_H
#define YXPTZ_TOOLS_RECORD_JSON_H

#include <vector>

#include "json.h"
#include "records.h"

namespace yxptz
{

// "pan", "tilt" and "zoom" as decimal numbers, added to an open object.
void add_position(Json &json, const Position &position);

// The array key of preset objects: number, name, pan and tilt (floats, as
// the camera stores them), and with zoom_steps the camera's zoom steps.
void add_presets(Json &json, const char *key, const std::vector<PresetEntry> &presets,
                 bool zoom_steps);

} // namespace yxptz

#endif
