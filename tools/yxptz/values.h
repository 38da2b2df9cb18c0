// Readers of the command's argument values: each checks one text against
// its range and says in *message what is wrong, quoting the argument safely.
#ifndef YXPTZ_CLI_VALUES_H
#define YXPTZ_CLI_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "yxptz.h"

namespace yxptz
{

constexpr YXPTZFixed whole(gint32 value) noexcept
{
    return static_cast<YXPTZFixed>(static_cast<guint32>(value) << 16);
}

// The accepted span of one number argument (raw 16.16 words).
struct Range {
    YXPTZFixed min;
    YXPTZFixed max;
};

inline constexpr Range PAN_TILT_DEGREES{whole(-360), whole(360)};
inline constexpr Range PAN_TILT_UNITLESS{whole(-1), whole(1)};
inline constexpr Range ZOOM_ABSOLUTE{0, whole(1)};
inline constexpr Range ZOOM_RELATIVE{whole(-1), whole(1)};
inline constexpr Range SPEED{0, whole(1)};
inline constexpr Range CONTINUOUS_SPEED{whole(-1), whole(1)};

inline constexpr gint64 MAX_SECONDS = 86400;
inline constexpr std::size_t PRESET_NAME_MAX = 63; // bytes

// A preset named on the command line: all digits is a number, anything else
// (or anything after --name) a name.
struct PresetRef {
    bool by_name = false;
    gint32 number = 0;
    std::string name;
};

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
bool read_preset_name(std::string_view text, std::string *message);
bool read_preset_ref(std::string_view text, bool by_name, PresetRef *ref, std::string *message);

} // namespace yxptz

#endif
