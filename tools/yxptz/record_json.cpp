// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "record_json.h"

namespace yxptz
{

// Adds a position's members or an array of presets to an object that the caller has opened and
// must close itself.
void add_position(Json &json, const Position &position)
{
    json.fixed("pan", position.pan).fixed("tilt", position.tilt).fixed("zoom", position.zoom);
}

void add_presets(Json &json, const char *key, const std::vector<PresetEntry> &presets,
                 bool zoom_steps)
{
    json.begin_array(key);
    for (const PresetEntry &preset : presets) {
        json.begin_object()
            .integer("number", preset.number)
            .string("name", preset.name)
            .real("pan", preset.pan)
            .real("tilt", preset.tilt);
        // Without zoom_steps the member is missing, not zero, so a reader cannot take it for a
        // stored value.
        if (zoom_steps)
            json.integer("zoom_steps", preset.zoom_steps);
        json.end_object();
    }
    json.end_array();
}

} // namespace yxptz
