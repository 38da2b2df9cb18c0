// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The values the tools accept, and their readers: the ranges of every number
// argument (the command's options and the view's requests alike) and the
// rules for preset names. Each reader checks one text and says in *message
// what is wrong, quoting the argument safely.
#ifndef YXPTZ_TOOLS_VALUES_H
#define YXPTZ_TOOLS_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "fixed.h"
#include "records.h"
#include "yxptz.h"

namespace yxptz
{

inline constexpr Range PAN_TILT_DEGREES{fixed_from_int(-360), fixed_from_int(360)};
inline constexpr Range PAN_TILT_UNITLESS{fixed_from_int(-1), fixed_from_int(1)};
inline constexpr Range ZOOM_ABSOLUTE{0, fixed_from_int(1)};
inline constexpr Range ZOOM_RELATIVE{fixed_from_int(-1), fixed_from_int(1)};
inline constexpr Range SPEED{0, fixed_from_int(1)};
inline constexpr Range CONTINUOUS_SPEED{fixed_from_int(-1), fixed_from_int(1)};

inline constexpr gint64 MAX_SECONDS = 86400;
inline constexpr std::size_t PRESET_NAME_MAX = 63; // bytes

// "-360 to 360": a range as messages give it.
std::string range_text(Range range);

// Each reader stores the value and returns true, or sets *message and
// returns false; option is the long name without dashes.
bool read_fixed(const char *option, std::string_view text, Range range, YXPTZFixed *out,
                std::string *message);
bool read_seconds(const char *option, std::string_view text, gint64 min_ms, gint64 *out_ms,
                  std::string *message);
bool read_whole(const char *option, std::string_view text, gint64 min, gint64 max, gint64 *out,
                std::string *message);
// Camera seconds in whole microseconds, 0 to MAX_SECONDS.
bool read_camera_seconds(std::string_view text, gint64 *out_us, std::string *message);
bool read_channel(std::string_view text, gint *channel, std::string *message);

// A name for a new preset: 1 to 63 bytes of UTF-8 without control
// characters (C0, DEL, C1) or invisible format characters (text.h).
bool read_preset_name(std::string_view text, std::string *message);
// A preset on the command line: all digits is a number, anything else (or
// anything with by_name) a name, read as read_preset_name() does.
bool read_preset_ref(std::string_view text, bool by_name, PresetRef *ref, std::string *message);

} // namespace yxptz

#endif
