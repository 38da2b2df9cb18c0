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
#include "settings.h"

namespace zelmar_sim
{
namespace
{

// Turns a camera configuration in key file form into a Config, and refuses the file at the first
// problem with an error that names file, line and key where it can. load_config drives it: the
// text is first scanned by index_lines, which records where groups and keys stand, then parsed by
// GLib, checked for unknown names and read row by row through Reader. The line index serves
// messages only; values come from the parsed key file. Settings tables decide types, ranges and
// reading order. The small public parsers at the end leave their output alone when they refuse the
// text.
constexpr gsize MAX_CONFIG_SIZE = 1 << 20;

// Where each group and key of the file stands, for the error messages;
// GKeyFile itself keeps no line numbers.
struct LineIndex {
    // Group name to the 1-based line of its header.
    std::map<std::string, int> groups;
    // Keyed by group and key together, since the same key may stand in several channel groups.
    std::map<std::pair<std::string, std::string>, int> keys;
};

// Removes blanks at both ends, and the carriage return that a CRLF file leaves on each line. Text
// of blanks alone becomes empty: the first erase removes everything, and the second then starts at
// npos + 1, which wraps to 0.
std::string strip(std::string s)
{
    const char *space = " \t\r";
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// Indexes the lines and catches what GKeyFile would take without a word (a
// localised key, a key or group given twice) or report without a line
// number (a syntax error).
bool index_lines(const std::string &path, const char *text, LineIndex &index, GError **error)
{
    g_auto(GStrv) lines = g_strsplit(text, "\n", -1);
    std::string group;
    for (int i = 0; lines[i] != nullptr; i++) {
        const int number = i + 1;
        std::string line = strip(lines[i]);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Fewer than three characters means an empty name, as in "[]". The name between the
            // brackets is kept as it stands, inner blanks included.
            if (line.back() != ']' || line.size() < 3) {
                fail(error, ERROR_CONFIG, "%s:%d: malformed group header “%s”", path.c_str(),
                     number, line.c_str());
                return false;
            }
            group = line.substr(1, line.size() - 2);
            // emplace leaves an existing entry in place, so on a repeat `at` still points to the
            // first header and its line can be reported.
            const auto [at, added] = index.groups.emplace(group, number);
            if (!added) {
                fail(error, ERROR_CONFIG, "%s:%d: group “%s” is given again (first on line %d)",
                     path.c_str(), number, group.c_str(), at->second);
                return false;
            }
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || strip(line.substr(0, eq)).empty()) {
            fail(error, ERROR_CONFIG, "%s:%d: “%s” is not a key=value pair, a [group] or a comment",
                 path.c_str(), number, line.c_str());
            return false;
        }
        // Only the text before the first '=' is the key, so a value may itself hold '=' or '['.
        const std::string key = strip(line.substr(0, eq));
        if (group.empty()) {
            fail(error, ERROR_CONFIG, "%s:%d: key “%s” stands before any [group]", path.c_str(),
                 number, key.c_str());
            return false;
        }
        if (key.find('[') != std::string::npos) {
            fail(error, ERROR_CONFIG,
                 "%s:%d: key “%s” in group “%s” is localised; the camera reads no localised keys",
                 path.c_str(), number, key.c_str(), group.c_str());
            return false;
        }
        // The same key in another group is no repeat, because the pair differs.
        const auto [at, added] = index.keys.emplace(std::make_pair(group, key), number);
        if (!added) {
            fail(error, ERROR_CONFIG,
                 "%s:%d: key “%s” in group “%s” is given again (first on line %d)", path.c_str(),
                 number, key.c_str(), group.c_str(), at->second);
            return false;
        }
    }
    return true;
}

// Reads the rows of a settings table out of one loaded key file, with
// errors that name the file, the line and the key.
class Reader
{
  public:
    // The index and the path are held by reference and the key file by plain pointer, so all three
    // must outlive the reader.
    Reader(GKeyFile *file, const LineIndex &index, const std::string &path)
        : file_(file), index_(index), path_(path)
    {
    }

    bool has(const std::string &group, const char *key) const
    {
        // A missing group also answers false, which lets read() run over a channel that has no
        // group in the file.
        return g_key_file_has_key(file_, group.c_str(), key, nullptr);
    }

    void error(GError **error, const std::string &group, const char *key, const std::string &what)
    {
        const auto it = index_.keys.find({group, key});
        const int line = it != index_.keys.end() ? it->second : 0;
        fail(error, ERROR_CONFIG, "%s:%d: key “%s” in group “%s”: %s", path_.c_str(), line, key,
             group.c_str(), what.c_str());
    }

    // Reads every row of `table` into `target`, in the table's order.
    template <typename Target>
    bool read(const std::string &group, const Setting<Target> *table, gsize rows, Target &target,
              GError **error)
    {
        for (gsize i = 0; i < rows; i++) {
            const Setting<Target> &row = table[i];
            // An absent key is no error: the target keeps the value it already had.
            if (has(group, row.key) && !read_row(group, row, target, error))
                return false;
            // Runs whether or not the key was given, and before any later row is read, so later
            // rows see its effect.
            if (row.then != nullptr)
                row.then(target);
            // The row directly before is taken as the lower end, so the two ends must stay
            // neighbours in the table and an upper end can never be the first row.
            if (row.upper_end && !check_range(group, table[i - 1], row, target, error))
                return false;
        }
        return true;
    }

  private:
    // A range is checked before the rows that depend on it (the home
    // position) are read, so that an empty one is named as such.
    template <typename Target>
    bool check_range(const std::string &group, const Setting<Target> &lower,
                     const Setting<Target> &upper, Target &target, GError **err)
    {
        // Both ends are read as gint32, so a range pair must consist of rows of type whole. Equal
        // ends pass: 5 to 5 is a range of one value, while 10 to 5 is refused.
        const gint32 min = *static_cast<gint32 *>(lower.at(target));
        const gint32 max = *static_cast<gint32 *>(upper.at(target));
        if (min <= max)
            return true;
        // Blames the upper key if the file gives it, otherwise the lower one. The GError parameter
        // is called err here because `error` would hide the method being called.
        error(err, group, has(group, upper.key) ? upper.key : lower.key,
              format("the range %d to %d is empty", min, max));
        return false;
    }

    std::string value(const std::string &group, const char *key)
    {
        std::string raw;
        key_value(file_, group, key, raw);
        return strip(raw);
    }

    template <typename Target>
    bool read_row(const std::string &group, const Setting<Target> &row, Target &target,
                  GError **err)
    {
        // Already stripped, so the exact comparisons below need not allow for blanks.
        const std::string text = value(group, row.key);
        double min = row.min, max = row.max;
        if (row.bounds != nullptr) {
            // Bounds computed from the target replace the fixed ones. They see only what is set so
            // far, so the rows they depend on must come earlier in the table.
            const Range r = row.bounds(target);
            min = r.min, max = r.max;
        }
        // An untyped pointer to the member. The row's type alone decides how it is written, so
        // type and member must agree: bool for boolean and clock, gint32 for whole, guint32 for
        // mask, double for the rest.
        void *member = row.at(target);
        double v = 0;
        switch (row.type) {
        case SettingType::boolean:
            if (text != "true" && text != "1" && text != "false" && text != "0") {
                error(err, group, row.key, format("“%s” is not true or false", text.c_str()));
                return false;
            }
            *static_cast<bool *>(member) = text == "true" || text == "1";
            // Booleans and clocks are stored on the spot and return; the other types leave their
            // number in v for the common store below.
            return true;
        case SettingType::clock:
            if (!parse_clock(text.c_str(), *static_cast<bool *>(member))) {
                error(err, group, row.key, format("“%s” is not real or manual", text.c_str()));
                return false;
            }
            return true;
        case SettingType::aspect:
            if (!parse_aspect(text, v) || v < min || v > max) {
                error(err, group, row.key,
                      format("“%s” is not an aspect ratio such as 16:9 or 1.78 (%g to %g)",
                             text.c_str(), min, max));
                return false;
            }
            break;
        case SettingType::whole:
        case SettingType::mask: {
            gint64 whole = 0;
            if (!parse_plain_int(text, row.type == SettingType::mask, whole)) {
                error(err, group, row.key,
                      format(row.type == SettingType::mask
                                 ? "“%s” is not a whole number in decimal or 0x hexadecimal"
                                 : "“%s” is not a whole number in plain decimal",
                             text.c_str()));
                return false;
            }
            v = static_cast<double>(whole);
            // Checked before the narrowing cast at the end, so the row's range must itself fit the
            // 32-bit member.
            if (whole < min || whole > max) {
                error(err, group, row.key,
                      format("%s is outside %g to %g", text.c_str(), min, max));
                return false;
            }
            break;
        }
        case SettingType::decimal:
            if (!parse_plain_decimal(text, v)) {
                error(err, group, row.key,
                      format("“%s” is not a number in plain decimal", text.c_str()));
                return false;
            }
            // With above_min the lower bound itself is excluded: for a minimum of 0, the value 0
            // is refused with it and accepted without it. The upper bound is always included.
            if ((row.above_min ? v <= min : v < min) || v > max) {
                error(err, group, row.key,
                      format("%s is outside %s%g to %g", text.c_str(),
                             row.above_min ? "above " : "", min, max));
                return false;
            }
            break;
        }
        if (row.type == SettingType::whole)
            *static_cast<gint32 *>(member) = static_cast<gint32>(v);
        else if (row.type == SettingType::mask)
            *static_cast<guint32 *>(member) = static_cast<guint32>(v);
        else
            *static_cast<double *>(member) = v;
        return true;
    }

    // "16:9" or a plain ratio such as 1.7778.
    static bool parse_aspect(const std::string &text, double &out)
    {
        const auto colon = text.find(':');
        // The height stays 1 when there is no colon, so "1.78" gives 1.78 and "16:9" gives 16 / 9,
        // about 1.7778.
        double w = 0, h = 1;
        const bool parsed = colon == std::string::npos
                                ? parse_plain_decimal(text, w)
                                : parse_plain_decimal(strip(text.substr(0, colon)), w) &&
                                      parse_plain_decimal(strip(text.substr(colon + 1)), h);
        // Requiring both parts to be positive also rules out a division by zero.
        if (!parsed || w <= 0 || h <= 0)
            return false;
        out = w / h;
        return true;
    }

    GKeyFile *file_;
    const LineIndex &index_;
    const std::string &path_;
};

// Collects the key names of a table, so that the check for unknown keys follows the table without
// a second list.
template <typename Target>
std::set<std::string> keys_of(const Setting<Target> *table, gsize rows)
{
    std::set<std::string> out;
    for (gsize i = 0; i < rows; i++)
        out.insert(table[i].key);
    return out;
}

// "channel N" with N a plain decimal number from 1; 0 otherwise.
gint32 channel_of_group(const char *group)
{
    if (!g_str_has_prefix(group, "channel "))
        return 0;
    const char *digits = group + std::strlen("channel ");
    // No leading zero is accepted, so each number has one spelling and format("channel %d") finds
    // the same group again. At most four digits keeps the result at 9999 or below, well within
    // gint32. "channel 12" gives 12; "channel 0" and "channel 01" give 0.
    if (digits[0] < '1' || digits[0] > '9' || std::strlen(digits) > 4)
        return 0;
    for (const char *p = digits; *p != '\0'; p++) {
        if (!g_ascii_isdigit(*p))
            return 0;
    }
    return static_cast<gint32>(g_ascii_strtoll(digits, nullptr, 10));
}

bool check_groups(GKeyFile *file, const LineIndex &index, const std::string &path, gint32 &highest,
                  GError **error)
{
    // Built on the first call and kept, as the tables do not depend on the file.
    static const std::set<std::string> camera_keys = keys_of(CAMERA_SETTINGS, N_CAMERA_SETTINGS);
    static const std::set<std::string> channel_keys = keys_of(CHANNEL_SETTINGS, N_CHANNEL_SETTINGS);
    g_auto(GStrv) groups = g_key_file_get_groups(file, nullptr);
    highest = 0;
    for (int i = 0; groups[i] != nullptr; i++) {
        const char *group = groups[i];
        const gint32 channel = channel_of_group(group);
        const bool is_camera = std::strcmp(group, "camera") == 0;
        if (!is_camera && channel == 0) {
            const auto it = index.groups.find(group);
            fail(error, ERROR_CONFIG,
                 "%s:%d: unknown group “%s” (expected [camera] or [channel N])", path.c_str(),
                 it != index.groups.end() ? it->second : 0, group);
            return false;
        }
        // [camera] counts as channel 0 here and so never raises the maximum.
        highest = MAX(highest, channel);
        const std::string key = unknown_key(file, group, is_camera ? camera_keys : channel_keys);
        if (!key.empty()) {
            const auto it = index.keys.find({group, key});
            fail(error, ERROR_CONFIG, "%s:%d: unknown key “%s” in group “%s”", path.c_str(),
                 it != index.keys.end() ? it->second : 0, key.c_str(), group);
            return false;
        }
    }
    return true;
}

// The checks that tie two keys together.
bool check_pairs(Reader &r, const std::string &g, const ChannelConfig &c, GError **error)
{
    // Runs after the whole group is read, so a given value is also compared with a default one.
    // Equal angles pass.
    if (c.h_fov_tele > c.h_fov_wide) {
        r.error(error, g, r.has(g, "h_fov_tele") ? "h_fov_tele" : "h_fov_wide",
                format("the tele field of view %g is wider than the wide one %g", c.h_fov_tele,
                       c.h_fov_wide));
        return false;
    }
    return true;
}

} // namespace

bool parse_time_scale(const char *text, double &out)
{
    double v = 0;
    // Zero is refused here, unlike in parse_lock_timeout.
    if (text == nullptr || !parse_plain_decimal(text, v) || v <= 0 || v > MAX_TIME_SCALE)
        return false;
    out = v;
    return true;
}

bool parse_clock(const char *text, bool &manual)
{
    // Null is treated as empty text, which matches neither word and is refused.
    const std::string t = strip(text != nullptr ? text : "");
    if (t != "real" && t != "manual")
        return false;
    manual = t == "manual";
    return true;
}

bool parse_lock_timeout(const char *text, double &out)
{
    double v = 0;
    // Zero is a valid timeout; only negative values and those above the maximum are refused.
    if (text == nullptr || !parse_plain_decimal(text, v) || v < 0 || v > MAX_LOCK_TIMEOUT)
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
    // A missing file is reported through this flag, not as a failed read, so the error has to be
    // set here.
    if (missing) {
        fail(error, ERROR_CONFIG, "cannot read the camera configuration %s: %s", path,
             g_strerror(ENOENT));
        return FALSE;
    }
    // index_lines takes the text as a C string and would stop at a NUL byte, while the key file is
    // loaded by length; without this check the two could see different content.
    if (std::memchr(content.data(), '\0', content.size()) != nullptr) {
        fail(error, ERROR_CONFIG, "%s: not a key file (it holds binary data)", path);
        return FALSE;
    }
    const char *text = content.c_str();
    const gsize length = content.size();

    LineIndex index;
    // Comes before GLib's parser so that a syntax error found here carries its line number.
    if (!index_lines(path, text, index, error))
        return FALSE;
    g_autoptr(GKeyFile) file = g_key_file_new();
    g_autoptr(GError) parse_error = nullptr;
    if (!load_key_file(file, text, length, &parse_error)) {
        fail(error, ERROR_CONFIG, "%s: %s", path, parse_error->message);
        return FALSE;
    }

    // Filled locally and moved to `out` only at the end, so a failed load leaves the caller's
    // configuration untouched.
    Config config;
    config.source = path;
    Reader r(file, index, config.source);
    gint32 highest = 0;
    bool ok = check_groups(file, index, config.source, highest, error);
    // Tested before the highest group number is used as the starting channel count below.
    if (ok && highest > MAX_CHANNELS) {
        const auto it = index.groups.find(format("channel %d", highest));
        fail(error, ERROR_CONFIG,
             "%s:%d: group “channel %d” is beyond the %d channels a camera "
             "can have",
             path, it != index.groups.end() ? it->second : 0, highest, MAX_CHANNELS);
        ok = false;
    }
    // The count starts at the highest channel group, or 1 if there is none: a file with only
    // [channel 3] starts with three channels.
    CameraGroup camera{config, MAX(highest, 1)};
    ok = ok && r.read("camera", CAMERA_SETTINGS, N_CAMERA_SETTINGS, camera, error);
    // Catches a [camera] count that is too small for the groups, for example 2 beside a [channel
    // 3].
    if (ok && highest > camera.channels) {
        const auto it = index.groups.find(format("channel %d", highest));
        fail(error, ERROR_CONFIG, "%s:%d: group “channel %d” is beyond the %d channels of [camera]",
             path, it != index.groups.end() ? it->second : 0, highest, camera.channels);
        ok = false;
    }
    if (ok) {
        config.channels.assign(static_cast<size_t>(camera.channels), ChannelConfig{});
        // Visits channels without a group too: they keep their defaults, but the table's follow-up
        // steps and range checks still run. Channel n is stored at index n - 1. Testing ok stops
        // at the first failure, so the error is set only once.
        for (gint32 n = 1; ok && n <= camera.channels; n++) {
            const std::string g = format("channel %d", n);
            ChannelConfig &c = config.channels[static_cast<size_t>(n - 1)];
            ok = r.read(g, CHANNEL_SETTINGS, N_CHANNEL_SETTINGS, c, error) &&
                 check_pairs(r, g, c, error);
        }
    }
    if (!ok)
        return FALSE;
    out = std::move(config);
    return TRUE;
}

} // namespace zelmar_sim
