// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "config.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "error.h"
#include "format.h"
#include "keyfile.h"
#include "numbers.h"

namespace zelmar_sim
{
namespace
{

// Turns the text of a configuration file into a checked Config. load_config first indexes the
// lines, which yields numbered syntax errors, then lets GKeyFile parse the same text, rejects
// unknown groups and keys, and reads the camera settings before the channels. A Reader fetches the
// typed values and uses the line index to say where a bad one stands. Work stops at the first
// failure, so one error is set, and the caller's Config is replaced only after everything has
// passed.
constexpr gsize MAX_CONFIG_SIZE = 1 << 20;

// Where each group and key of the file stands, for the error messages;
// GKeyFile itself keeps no line numbers.
struct LineIndex {
    // Line numbers count from 1. When a group or key is repeated, the later line overwrites the
    // earlier one.
    std::map<std::string, int> groups;
    std::map<std::pair<std::string, std::string>, int> keys;
};

// A blank string comes out empty: the first erase then removes everything, and in the second npos
// + 1 wraps to 0, which is a valid position. Stripping "\r" lets files with CRLF line ends pass,
// since the text is split at "\n" only.
std::string strip(std::string s)
{
    const char *space = " \t\r";
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// Indexes the lines and catches the syntax errors GKeyFile would report
// without a line number.
bool index_lines(const std::string &path, const char *text, LineIndex &index, GError **error)
{
    g_auto(GStrv) lines = g_strsplit(text, "\n", -1);
    std::string group;
    bool ok = true;
    // Testing ok here makes each "continue" after an error end the loop, so a second error is
    // never set over the first.
    for (int i = 0; ok && lines[i] != nullptr; i++) {
        const int number = i + 1;
        std::string line = strip(lines[i]);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Three characters is the shortest header with a name, "[a]"; "[]" is refused. A lone
            // "[" fails the test for the closing bracket.
            if (line.back() != ']' || line.size() < 3) {
                fail(error, ERROR_CONFIG, "%s:%d: malformed group header “%s”", path.c_str(),
                     number, line.c_str());
                ok = false;
                continue;
            }
            group = line.substr(1, line.size() - 2);
            index.groups[group] = number;
            continue;
        }
        // Only the first "=" divides the line, so a value may itself contain "=". A line such as
        // "=5" has an empty key and is refused.
        const auto eq = line.find('=');
        if (eq == std::string::npos || strip(line.substr(0, eq)).empty()) {
            fail(error, ERROR_CONFIG, "%s:%d: “%s” is not a key=value pair, a [group] or a comment",
                 path.c_str(), number, line.c_str());
            ok = false;
            continue;
        }
        const std::string key = strip(line.substr(0, eq));
        if (group.empty()) {
            fail(error, ERROR_CONFIG, "%s:%d: key “%s” stands before any [group]", path.c_str(),
                 number, key.c_str());
            ok = false;
            continue;
        }
        index.keys[{group, key}] = number;
    }
    return ok;
}

// Reads typed values out of one loaded key file, with errors that name the
// file, the line and the key.
class Reader
{
  public:
    // The index and the path are held by reference, so both must outlive the reader. In
    // load_config the path is config.source, which is why config is moved out only after the last
    // read.
    Reader(GKeyFile *file, const LineIndex &index, const std::string &path)
        : file_(file), index_(index), path_(path)
    {
    }

    // A missing group also answers false. That is how a channel without a group of its own keeps
    // its defaults throughout.
    bool has(const std::string &group, const char *key) const
    {
        return g_key_file_has_key(file_, group.c_str(), key, nullptr);
    }

    // The line is given as 0 when the key is not in the index.
    void error(GError **error, const std::string &group, const char *key, const std::string &what)
    {
        const auto it = index_.keys.find({group, key});
        const int line = it != index_.keys.end() ? it->second : 0;
        fail(error, ERROR_CONFIG, "%s:%d: key “%s” in group “%s”: %s", path_.c_str(), line, key,
             group.c_str(), what.c_str());
    }

    std::string value(const std::string &group, const char *key)
    {
        std::string raw;
        key_value(file_, group, key, raw);
        return strip(raw);
    }

    // Each getter leaves `out` alone when the key is absent.
    bool get_int(const std::string &group, const char *key, gint64 min, gint64 max, gint32 &out,
                 GError **err)
    {
        if (!has(group, key))
            return true;
        const std::string text = value(group, key);
        gint64 v = 0;
        if (!parse_int(text, v)) {
            error(err, group, key, format("“%s” is not a whole number", text.c_str()));
            return false;
        }
        // The range is tested on the 64-bit value, before narrowing. The cast below is unchecked,
        // so callers must pass bounds that fit in a gint32.
        if (v < min || v > max) {
            error(err, group, key,
                  format("%s is outside %" G_GINT64_FORMAT " to %" G_GINT64_FORMAT, text.c_str(),
                         min, max));
            return false;
        }
        out = static_cast<gint32>(v);
        return true;
    }

    // Seeding v with the present mask keeps the default when the key is absent, because get_int
    // then succeeds without writing. Values may use ten bits: 0x3FF (1023) is accepted, 1024 is
    // not.
    bool get_mask(const std::string &group, const char *key, guint32 &out, GError **err)
    {
        gint32 v = static_cast<gint32>(out);
        if (!get_int(group, key, 0, 0x3FF, v, err))
            return false;
        out = static_cast<guint32>(v);
        return true;
    }

    // A number in (min, max]; `min_inclusive` admits min itself.
    bool get_double(const std::string &group, const char *key, double min, double max,
                    bool min_inclusive, double &out, GError **err)
    {
        if (!has(group, key))
            return true;
        const std::string text = value(group, key);
        double v = 0;
        if (!parse_double(text, v)) {
            error(err, group, key, format("“%s” is not a number", text.c_str()));
            return false;
        }
        // With min 0, an exclusive bound refuses 0 itself, as for time_scale, while an inclusive
        // one admits it, as for lock_timeout. A NaN would slip through these comparisons, so the
        // check relies on parse_double accepting finite numbers only.
        if ((min_inclusive ? v < min : v <= min) || v > max) {
            error(err, group, key,
                  format("%s is outside %s%g to %g", text.c_str(), min_inclusive ? "" : "above ",
                         min, max));
            return false;
        }
        out = v;
        return true;
    }

    // The spelling is case-sensitive: "True" and "yes" are errors, and out then keeps its value.
    bool get_bool(const std::string &group, const char *key, bool &out, GError **err)
    {
        if (!has(group, key))
            return true;
        const std::string text = value(group, key);
        if (text == "true" || text == "1") {
            out = true;
        } else if (text == "false" || text == "0") {
            out = false;
        } else {
            error(err, group, key, format("“%s” is not true or false", text.c_str()));
            return false;
        }
        return true;
    }

    // Shares parse_clock with callers outside the reader, so both accept the same words.
    bool get_clock(const std::string &group, const char *key, bool &manual, GError **err)
    {
        if (!has(group, key))
            return true;
        const std::string text = value(group, key);
        if (!parse_clock(text.c_str(), manual)) {
            error(err, group, key, format("“%s” is not real or manual", text.c_str()));
            return false;
        }
        return true;
    }

    // "16:9" or a plain ratio such as 1.7778.
    bool get_aspect(const std::string &group, const char *key, double &out, GError **err)
    {
        if (!has(group, key))
            return true;
        const std::string text = value(group, key);
        const auto colon = text.find(':');
        // A plain ratio leaves h at 1, so the division below serves both forms: "16:9" gives 16 /
        // 9, about 1.78, and "1.78" gives 1.78 / 1. In "16:9:1" the second part is "9:1", which is
        // not a number and is refused.
        double w = 0, h = 1;
        const bool parsed = colon == std::string::npos
                                ? parse_double(text, w)
                                : parse_double(strip(text.substr(0, colon)), w) &&
                                      parse_double(strip(text.substr(colon + 1)), h);
        // The signs are tested before dividing, which rules out a zero divisor and also refuses
        // "-16:-9", whose quotient would look acceptable.
        if (!parsed || w <= 0 || h <= 0 || w / h < 0.1 || w / h > 10) {
            error(err, group, key,
                  format("“%s” is not an aspect ratio such as 16:9 or 1.78 (0.1 to 10)",
                         text.c_str()));
            return false;
        }
        out = w / h;
        return true;
    }

  private:
    GKeyFile *file_;
    const LineIndex &index_;
    const std::string &path_;
};

// check_groups refuses any key not listed in these two sets before a value is read, so a new
// setting has to be added here as well as to the code that reads it.
const std::set<std::string> CAMERA_KEYS = {"channels", "time_scale", "lock_timeout", "clock"};
const std::set<std::string> CHANNEL_KEYS = {
    "ptz",           "capabilities",   "pan_min",        "pan_max",
    "tilt_min",      "tilt_max",       "zoom_min",       "zoom_max",
    "max_pan_speed", "max_tilt_speed", "max_zoom_speed", "default_speed",
    "home_pan",      "home_tilt",      "home_zoom",      "h_fov_wide",
    "h_fov_tele",    "aspect_ratio",   "max_presets"};

// "channel N" with N a plain decimal number from 1; 0 otherwise.
gint32 channel_of_group(const char *group)
{
    if (!g_str_has_prefix(group, "channel "))
        return 0;
    const char *digits = group + std::strlen("channel ");
    // Refusing a leading zero gives each channel a single spelling, the one read_channel builds
    // with "channel %d"; "channel 01" would otherwise be accepted and never read. The limit of
    // four digits keeps the number small, so "channel 10000" is reported as an unknown group.
    if (digits[0] < '1' || digits[0] > '9' || std::strlen(digits) > 4)
        return 0;
    for (const char *p = digits; *p != '\0'; p++) {
        if (!g_ascii_isdigit(*p))
            return 0;
    }
    return static_cast<gint32>(g_ascii_strtoll(digits, nullptr, 10));
}

// Leaves in highest the largest channel number that has a group, or 0 if there is none. [camera]
// counts as 0 and so does not affect it.
bool check_groups(GKeyFile *file, const LineIndex &index, const std::string &path, gint32 &highest,
                  GError **error)
{
    g_auto(GStrv) groups = g_key_file_get_groups(file, nullptr);
    bool ok = true;
    highest = 0;
    for (int i = 0; ok && groups[i] != nullptr; i++) {
        const char *group = groups[i];
        const gint32 channel = channel_of_group(group);
        const bool is_camera = std::strcmp(group, "camera") == 0;
        if (!is_camera && channel == 0) {
            const auto it = index.groups.find(group);
            fail(error, ERROR_CONFIG,
                 "%s:%d: unknown group “%s” (expected [camera] or [channel N])", path.c_str(),
                 it != index.groups.end() ? it->second : 0, group);
            ok = false;
            break;
        }
        highest = MAX(highest, channel);
        const std::string key = unknown_key(file, group, is_camera ? CAMERA_KEYS : CHANNEL_KEYS);
        if (!key.empty()) {
            const auto it = index.keys.find({group, key});
            fail(error, ERROR_CONFIG, "%s:%d: unknown key “%s” in group “%s”", path.c_str(),
                 it != index.keys.end() ? it->second : 0, key.c_str(), group);
            ok = false;
        }
    }
    return ok;
}

bool read_range(Reader &r, const std::string &g, const char *min_key, const char *max_key,
                gint64 lo, gint64 hi, Range &range, GError **error)
{
    if (!r.get_int(g, min_key, lo, hi, range.min, error) ||
        !r.get_int(g, max_key, lo, hi, range.max, error))
        return false;
    // Either end may still be its default, so a lone pan_min can clash with the default maximum.
    // Equal ends are allowed and leave a single position.
    if (range.min > range.max) {
        r.error(error, g, r.has(g, max_key) ? max_key : min_key,
                format("the range %d to %d is empty", range.min, range.max));
        return false;
    }
    return true;
}

// A default home is moved into the configured range, while an explicit one outside it is an error.
// With a range of 10 to 90, a default of 0 would become 10, but a written 0 is refused. The range
// must therefore be read first.
bool read_home(Reader &r, const std::string &g, const char *key, Range range, double &home,
               GError **error)
{
    if (!r.has(g, key)) {
        home = CLAMP(home, static_cast<double>(range.min), static_cast<double>(range.max));
        return true;
    }
    return r.get_double(g, key, range.min, range.max, true, home, error);
}

bool read_channel(Reader &r, gint32 number, ChannelConfig &c, GError **error)
{
    const std::string g = format("channel %d", number);
    if (!r.get_bool(g, "ptz", c.ptz, error) ||
        !r.get_mask(g, "capabilities", c.capabilities, error))
        return false;
    // The capabilities must be known by now, because bit 0x200 raises the zoom limit from 9999 to
    // 19999. The limit also becomes the default maximum, so it is stored before read_range, which
    // may replace it with zoom_max. Without the bit, a zoom_max of 15000 is refused.
    const gint64 top_zoom = (c.capabilities & 0x200) != 0 ? 19999 : 9999;
    c.zoom.max = static_cast<gint32>(top_zoom);
    if (!read_range(r, g, "pan_min", "pan_max", -360, 360, c.pan, error) ||
        !read_range(r, g, "tilt_min", "tilt_max", -180, 180, c.tilt, error) ||
        !read_range(r, g, "zoom_min", "zoom_max", 0, top_zoom, c.zoom, error))
        return false;
    if (!r.get_double(g, "max_pan_speed", 0, 10000, false, c.max_pan_speed, error) ||
        !r.get_double(g, "max_tilt_speed", 0, 10000, false, c.max_tilt_speed, error) ||
        !r.get_double(g, "max_zoom_speed", 0, 1e6, false, c.max_zoom_speed, error) ||
        !r.get_double(g, "default_speed", 0, 100, false, c.default_speed, error))
        return false;
    if (!read_home(r, g, "home_pan", c.pan, c.home_pan, error) ||
        !read_home(r, g, "home_tilt", c.tilt, c.home_tilt, error) ||
        !read_home(r, g, "home_zoom", c.zoom, c.home_zoom, error))
        return false;
    if (!r.get_double(g, "h_fov_wide", 0, 179, false, c.h_fov_wide, error) ||
        !r.get_double(g, "h_fov_tele", 0, 179, false, c.h_fov_tele, error) ||
        !r.get_aspect(g, "aspect_ratio", c.aspect_ratio, error) ||
        !r.get_int(g, "max_presets", 0, MAX_PRESETS, c.max_presets, error))
        return false;
    // Checked once both angles are settled, since either may be a default. Equal angles pass.
    if (c.h_fov_tele > c.h_fov_wide) {
        r.error(error, g, r.has(g, "h_fov_tele") ? "h_fov_tele" : "h_fov_wide",
                format("the tele field of view %g is wider than the wide one %g", c.h_fov_tele,
                       c.h_fov_wide));
        return false;
    }
    return true;
}

} // namespace

// On failure, null text included, out is left untouched. The bounds match those of the time_scale
// key.
bool parse_time_scale(const char *text, double &out)
{
    double v = 0;
    if (text == nullptr || !parse_double(strip(text), v) || v <= 0 || v > MAX_TIME_SCALE)
        return false;
    out = v;
    return true;
}

// Null counts as empty text and is refused.
bool parse_clock(const char *text, bool &manual)
{
    const std::string t = strip(text != nullptr ? text : "");
    if (t != "real" && t != "manual")
        return false;
    manual = t == "manual";
    return true;
}

// Unlike the time scale, a timeout of 0 is accepted.
bool parse_lock_timeout(const char *text, double &out)
{
    double v = 0;
    if (text == nullptr || !parse_double(strip(text), v) || v < 0 || v > MAX_LOCK_TIMEOUT)
        return false;
    out = v;
    return true;
}

gboolean load_config(const char *path, Config &out, GError **error)
{
    static constexpr FileKind kind{"the camera configuration", MAX_CONFIG_SIZE, ERROR_CONFIG, true};
    std::string content;
    FileId id;
    bool missing = false;
    if (!read_file_text(path, kind, content, id, missing, error))
        return FALSE;
    // An absent file arrives as a success with this flag set, so it has to be turned into an error
    // here.
    if (missing) {
        fail(error, ERROR_CONFIG, "cannot read the camera configuration %s: %s", path,
             g_strerror(ENOENT));
        return FALSE;
    }
    // index_lines stops at the first NUL, whereas the key file parser is given the full length.
    // Refusing NUL bytes ensures that both see the same text.
    if (std::memchr(content.data(), '\0', content.size()) != nullptr) {
        fail(error, ERROR_CONFIG, "%s: not a key file (it holds binary data)", path);
        return FALSE;
    }
    const char *text = content.c_str();
    const gsize length = content.size();

    LineIndex index;
    if (!index_lines(path, text, index, error))
        return FALSE;
    g_autoptr(GKeyFile) file = g_key_file_new();
    g_autoptr(GError) parse_error = nullptr;
    if (!load_key_file(file, text, length, &parse_error)) {
        fail(error, ERROR_CONFIG, "%s: %s", path, parse_error->message);
        return FALSE;
    }

    Config config;
    config.source = path;
    Reader r(file, index, config.source);
    gint32 highest = 0;
    gint32 channels = 1;
    bool ok = check_groups(file, index, config.source, highest, error);
    // Must precede the reading of "channels": highest becomes the default count below, and get_int
    // does not range-check a default.
    if (ok && highest > MAX_CHANNELS) {
        const auto it = index.groups.find(format("channel %d", highest));
        fail(error, ERROR_CONFIG,
             "%s:%d: group “channel %d” is beyond the %d channels a camera "
             "can have",
             path, it != index.groups.end() ? it->second : 0, highest, MAX_CHANNELS);
        ok = false;
    }
    // Without a "channels" key, the highest group sets the count: [channel 3] alone makes three
    // channels, the first two with defaults. No channel group at all makes one.
    channels = MAX(highest, 1);
    ok = ok && r.get_int("camera", "channels", 1, MAX_CHANNELS, channels, error) &&
         r.get_double("camera", "time_scale", 0, MAX_TIME_SCALE, false, config.time_scale, error) &&
         r.get_double("camera", "lock_timeout", 0, MAX_LOCK_TIMEOUT, true, config.lock_timeout,
                      error) &&
         r.get_clock("camera", "clock", config.manual_clock, error);
    // Can only happen when "channels" was written: a count of 2 with a [channel 3] is refused
    // rather than the group being ignored.
    if (ok && highest > channels) {
        const auto it = index.groups.find(format("channel %d", highest));
        fail(error, ERROR_CONFIG, "%s:%d: group “channel %d” is beyond the %d channels of [camera]",
             path, it != index.groups.end() ? it->second : 0, highest, channels);
        ok = false;
    }
    if (ok) {
        // Every channel starts from the defaults, and channel n is stored at index n - 1.
        config.channels.assign(static_cast<size_t>(channels), ChannelConfig{});
        for (gint32 n = 1; ok && n <= channels; n++)
            ok = read_channel(r, n, config.channels[static_cast<size_t>(n - 1)], error);
    }
    if (!ok)
        return FALSE;
    out = std::move(config);
    return TRUE;
}

} // namespace zelmar_sim
