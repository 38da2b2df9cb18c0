// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// What a command found or did, as a record: the commands fill one, the
// renderers (render.h) print it as text or as JSON.
#ifndef YXPTZ_CLI_RESULTS_H
#define YXPTZ_CLI_RESULTS_H

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records.h"
#include "yxptz.h"

namespace yxptz
{

// Where a wait for the camera to stop ended (degrees, unit-less zoom).
struct Stopped {
    gint64 elapsed_ms = 0;
    Position at;
};

struct ChannelInfo {
    gint channel = 0;
    bool ptz = false;
    std::string reason; // without PTZ: the library's message
    std::vector<std::string> capabilities;
    Limits limits;
    FieldOfView fov;
};

struct InfoResult {
    gint channels = 0;
    bool unitless = false; // limits of pan and tilt unit-less
    std::vector<ChannelInfo> list;
};

struct StatusResult {
    gint channel = 0;
    Position position;
    bool unitless = false;
    bool native_zoom = false;
    bool moving = false;
};

enum class MoveKind { absolute, relative, continuous, home, preset, wait };

// Any order to move (or the wait for a move to end).
struct MoveResult {
    gint channel = 0;
    MoveKind kind = MoveKind::absolute;
    // As the command gave it: positions (absolute, relative) or speeds
    // (continuous), NO_VALUE for what was not given; the speed of every
    // kind but continuous, 0 the default.
    Move move;
    PresetRef preset;               // preset
    gint64 duration_ms = -1;        // continuous: stopped after this long; -1 runs on
    std::optional<Stopped> stopped; // after a wait
};

struct StopResult {
    gint channel = 0;
    bool pan_tilt = false;
    bool zoom = false;
};

struct PresetListResult {
    gint channel = 0;
    std::vector<PresetEntry> presets;
    bool names_only = false; // --names: the names a command line can give
};

enum class PresetChange { added, set, removed };

struct PresetResult {
    gint channel = 0;
    PresetChange change = PresetChange::added;
    PresetRef preset; // added: by name, with the number the camera gave
};

// What the library answered to one request, as it gave it.
struct QueueAnswer {
    YXPTZControlQueueRequest request{};
    gboolean result = FALSE;
    QueuePlace place;
};

struct QueueResult {
    gint channel = 0;
    std::vector<QueueAnswer> answers;
};

// The virtual camera's manual clock, in whole microseconds.
struct ClockResult {
    gint64 time_us = 0;
    std::optional<gint64> advanced_us; // sim advance: by how much
};

using Result = std::variant<std::monostate, InfoResult, StatusResult, MoveResult, StopResult,
                            PresetListResult, PresetResult, QueueResult, ClockResult>;

// A failed call or a failure of the command's own (a wait that timed out);
// without a GError the domain and code stay empty.
struct Failure {
    std::string operation;
    std::string message; // empty: the service gave none
    std::string domain;
    gint code = 0;
    bool has_error = false;
    std::string hint; // a usage error: the pointer to the relevant help
};

} // namespace yxptz

#endif
