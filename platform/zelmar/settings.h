// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The camera's settings, one row each: the key, where its value goes, its
// range and default, and what it means. The configuration reader reads the
// file through these rows, and the manual and the README's tables are
// written from them.
#ifndef ZELMAR_SIM_SETTINGS_H
#define ZELMAR_SIM_SETTINGS_H

#include <glib.h>

#include "config.h"

namespace zelmar_sim
{

enum class SettingType {
    boolean, // true/false or 1/0
    whole,   // a whole number in plain decimal
    mask,    // a whole number in plain decimal or 0x hexadecimal
    decimal, // a number in plain decimal, with an optional fraction
    clock,   // real or manual
    aspect,  // W:H or a decimal
};

// The [camera] group is read into the configuration and the channel count.
struct CameraGroup {
    Config &config;
    gint32 channels;
};

template <typename Target>
struct Setting {
    const char *key;
    SettingType type;
    double min, max; // the range a value must lie in
    bool above_min;  // min itself is outside the range
    const char *default_text, *range_text, *meaning;
    void *(*at)(Target &); // the member the value goes to, of the type's C++ type
    // A narrower range that depends on the rows read before, or nullptr.
    Range (*bounds)(const Target &) = nullptr;
    // Run after the row, whether the key was given or not, or nullptr.
    void (*then)(Target &) = nullptr;
    // The upper end of a whole-number range whose lower end is the row
    // before: once both are read, the range must not be empty.
    bool upper_end = false;
};

extern const Setting<CameraGroup> CAMERA_SETTINGS[];
extern const gsize N_CAMERA_SETTINGS;
extern const Setting<ChannelConfig> CHANNEL_SETTINGS[];
extern const gsize N_CHANNEL_SETTINGS;

// The environment variables the camera reads, for its manual and README.
struct Variable {
    const char *name, *meaning, *unset;
};
extern const Variable VARIABLES[];
extern const gsize N_VARIABLES;

// The error codes of the domain zelmar-sim-error and what each means.
struct ErrorMeaning {
    int code;
    const char *meaning;
};
extern const ErrorMeaning ERROR_MEANINGS[];
extern const gsize N_ERROR_MEANINGS;

} // namespace zelmar_sim

#endif
