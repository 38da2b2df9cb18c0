// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The two renderers of a command's result, text for people and JSON for
// programs. output.h is where their text goes.
#ifndef YXPTZ_CLI_RENDER_H
#define YXPTZ_CLI_RENDER_H

#include <optional>
#include <string>
#include <vector>

#include "results.h"

namespace yxptz
{

// Text. progress is what a command shows as soon as it has set the camera
// going (the order of a move, each queue answer), done the rest once it has
// finished; failure is the line for standard error. Names and messages come
// out with their control characters escaped.
std::string text_progress(const Result &result);
std::string text_done(const Result &result);
std::string text_failure(const Failure &failure);

// JSON: one object for the result, or {"error":…} for a failure alone; a
// failure after a complete result (at shut-down) joins it as its "error".
std::string json_of(const Result &result, const std::optional<Failure> &failure);

class Json;

// The members of the result's object, added to an open object of json.
void json_members(Json &json, const Result &result);

// The "pan 12.5 -> 45  tilt 0  zoom 0.25" of a wait's progress (degrees,
// unit-less zoom); the targets, where given, after an arrow.
std::string describe_position(const Position &position, const Target *target = nullptr);

// The names of the presets that a command line can give, in their order.
std::vector<std::string> nameable(const std::vector<PresetEntry> &presets);

// Milliseconds as seconds: 1500 is "1.5", 20 is "0.02".
std::string format_seconds(gint64 ms);

} // namespace yxptz

#endif
