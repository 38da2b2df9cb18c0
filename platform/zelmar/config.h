// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's configuration: a GLib key file, or the built-in
// default of one channel with every capability.
#ifndef ZELMAR_SIM_CONFIG_H
#define ZELMAR_SIM_CONFIG_H

#include <string>
#include <vector>

#include <glib.h>

namespace zelmar_sim
{

struct Range {
    gint32 min;
    gint32 max;
};

struct ChannelConfig {
    bool ptz = true;
    guint32 capabilities = 0x3FF;
    Range pan{-180, 180};            // whole degrees
    Range tilt{-90, 20};             // whole degrees
    Range zoom{0, 19999};            // zoom steps
    double max_pan_speed = 120.0;    // degrees per second at service speed 100
    double max_tilt_speed = 90.0;    // degrees per second
    double max_zoom_speed = 10000.0; // zoom steps per second
    double default_speed = 50.0;     // service speed of a move that asks for 0
    double home_pan = 0.0;
    double home_tilt = 0.0;
    double home_zoom = 0.0;
    double h_fov_wide = 62.0; // horizontal field of view at the lowest zoom step
    double h_fov_tele = 2.5;  // and at the highest
    double aspect_ratio = 16.0 / 9.0;
    gint32 max_presets = 100;
};

struct Config {
    std::string source = "the built-in default configuration";
    double time_scale = 1.0;
    double lock_timeout = 5.0; // real seconds a call waits for the state file's lock
    bool manual_clock = false; // the clock moves only when told (time_scale is 1)
    std::vector<ChannelConfig> channels{ChannelConfig{}};
};

constexpr gint32 MAX_CHANNELS = 64;
constexpr gint32 MAX_PRESETS = 1000;
constexpr double MAX_TIME_SCALE = 1e6;
constexpr double MAX_LOCK_TIMEOUT = 3600;

// Reads the key file at `path` into `out`. A bad file fails with an error of
// code ERROR_CONFIG whose message names the file, the line and the key.
gboolean load_config(const char *path, Config &out, GError **error);

// Parses a time scale (a finite number above 0, at most MAX_TIME_SCALE).
bool parse_time_scale(const char *text, double &out);
// Parses a lock timeout in seconds (0 to MAX_LOCK_TIMEOUT; 0 tries once).
bool parse_lock_timeout(const char *text, double &out);
// Parses a clock: "real" or "manual".
bool parse_clock(const char *text, bool &manual);

} // namespace zelmar_sim

#endif
