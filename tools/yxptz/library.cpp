// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "library.h"

#include <cstring>

#include "yxpackage.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

YXPTZMovementPanTiltSpace pan_tilt_space(bool unitless)
{
    return unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE;
}

// Speeds are passed unit-less in every move below, also when the positions are in degrees.
constexpr YXPTZMovementPanTiltSpeedSpace SPEED_UNITLESS = YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS;
constexpr YXPTZPresetMovementSpace PRESET_SPEED_UNITLESS = YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS;

// The lists the library hands back, as a list that frees itself: a failure
// is told by the error alone, since an empty list is NULL too.
struct OwnedList {
    // Takes over the list and its items, which the destructor releases with g_free. Copying is
    // deleted because two owners would free the same list twice. Strings taken from the items must
    // be copied before the object goes out of scope.
    explicit OwnedList(GList *owned) : list(owned) {}
    OwnedList(const OwnedList &) = delete;
    OwnedList &operator=(const OwnedList &) = delete;
    ~OwnedList() { g_list_free_full(list, g_free); }
    GList *const list;
};

} // namespace

// Covers the paths that leave without stop(), including a start() that failed halfway. An error of
// the shut-down is dropped here; call stop() to see it.
Session::~Session()
{
    if (started_)
        yx_ptz_destroy(nullptr);
}

bool Session::start(GError **error)
{
    if (!yx_ptz_create(error))
        return false;
    // Set before the group is fetched: if that fails, start() returns false but the library is
    // already up, and stop() or the destructor must still shut it down.
    started_ = true;
    group_ = yx_ptz_control_queue_get_app_group_instance(error);
    return group_ != nullptr;
}

// Succeeds without doing anything when the session is not started, so a second call is harmless.
bool Session::stop(GError **error)
{
    if (!started_)
        return true;
    // Cleared before the shut-down and whatever its result, so that the destructor does not
    // destroy a second time after a failure. The group pointer is dropped too, since it must not
    // be used once the library is down.
    started_ = false;
    group_ = nullptr;
    return yx_ptz_destroy(error);
}

std::string Session::group_name() const
{
    // Not to be freed here; the text is copied into the returned string.
    gchar *name = nullptr; // owned by the package library
    return yx_package_get("APPNAME", &name) ? name : "";
}

gint Session::channel_count(GError **error) const
{
    return yx_ptz_get_num_video_channels(error);
}

// Appends to names without clearing it, and only once the query has succeeded.
bool Session::capabilities(gint channel, std::vector<std::string> *names, GError **error) const
{
    // A local error is needed because the caller may pass a null error, and the returned list
    // cannot tell a failure from a channel without capabilities. g_propagate_error then hands the
    // error over, or frees it when the caller wants none.
    g_autoptr(GError) local = nullptr;
    const OwnedList got{yx_ptz_movement_handler_get_move_capabilities(channel, &local)};
    if (local) {
        g_propagate_error(error, g_steal_pointer(&local));
        return false;
    }
    for (GList *item = got.list; item; item = item->next)
        names->emplace_back(static_cast<const char *>(item->data));
    return true;
}

// The library allocates the record and g_autofree releases it on both paths. The caller's limits
// are written only on success. The choice of space affects pan and tilt; zoom limits are always
// unit-less.
bool Session::limits(gint channel, bool unitless, Limits *limits, GError **error) const
{
    g_autofree YXPTZLimits *got = nullptr;
    if (!yx_ptz_movement_handler_get_ptz_limits(channel, pan_tilt_space(unitless),
                                                YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &got, error))
        return false;
    *limits = Limits{{got->min_pan, got->max_pan},
                     {got->min_tilt, got->max_tilt},
                     {got->min_zoom, got->max_zoom}};
    return true;
}

bool Session::field_of_view(gint channel, FieldOfView *fov, GError **error) const
{
    // The library writes straight into the caller's two fields, with no copy in between as in
    // limits().
    return yx_ptz_movement_handler_get_fov(channel, &fov->horizontal, &fov->vertical, error);
}

// The two flags are independent, so degrees can be combined with native zoom. As in limits(), the
// caller's record is untouched on failure.
bool Session::status(gint channel, bool unitless, bool native_zoom, Status *status,
                     GError **error) const
{
    g_autofree YXPTZStatus *got = nullptr;
    if (!yx_ptz_movement_handler_get_ptz_status(
            channel, pan_tilt_space(unitless),
            native_zoom ? YX_PTZ_MOVEMENT_ZOOM_NATIVE : YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &got, error))
        return false;
    *status = Status{{got->pan, got->tilt, got->zoom}, got->pan_aux, got->tilt_aux, got->zoom_aux};
    return true;
}

bool Session::moving(gint channel, bool *moving, GError **error) const
{
    // A gboolean is an int, so the library cannot be given the address of the caller's bool.
    gboolean is_moving = FALSE;
    if (!yx_ptz_movement_handler_is_ptz_moving(channel, &is_moving, error))
        return false;
    *moving = is_moving;
    return true;
}

// Lists the presets as seen by the session's group and appends them to the caller's vector.
// Failure is told by a local error, as in capabilities().
bool Session::presets(gint channel, std::vector<PresetEntry> *presets, GError **error) const
{
    g_autoptr(GError) local = nullptr;
    const OwnedList got{yx_ptz_preset_handler_query_presets(group_, channel, 0, &local)};
    if (local) {
        g_propagate_error(error, g_steal_pointer(&local));
        return false;
    }
    for (GList *item = got.list; item; item = item->next) {
        // The items are untyped in the list; this cast relies on the ZelmarPreset layout of
        // zelmar.h. The name is copied, so the entry outlives the list.
        const auto *preset = static_cast<const ZelmarPreset *>(item->data);
        // The name fills its field without a terminator when it is as long.
        presets->push_back(PresetEntry{
            preset->number, std::string(preset->name, strnlen(preset->name, sizeof preset->name)),
            preset->pan, preset->tilt, preset->zoom});
    }
    return true;
}

// A chain of steps that stops at the first failure, whose error is the one reported: create the
// movement, choose the spaces, fill in the values, start the move. The movement is released on
// return in every case.
bool Session::move_absolute(gint channel, const Move &move, GError **error) const
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_absolute_movement_create(error);
    // The spaces must be chosen before the values, which are read in them. That call takes neither
    // the movement nor the channel, so each move sets the spaces again instead of relying on what
    // an earlier move left.
    return movement &&
           yx_ptz_movement_handler_set_absolute_spaces(pan_tilt_space(move.unitless),
                                                       SPEED_UNITLESS,
                                                       YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
           yx_ptz_absolute_movement_set_pan_tilt_zoom(movement, move.pan, move.tilt, move.speed,
                                                      move.zoom, YX_PTZ_MOVEMENT_NO_VALUE, error) &&
           yx_ptz_movement_handler_absolute_move(group_, channel, movement, 0, nullptr, nullptr,
                                                 error);
}

// The same chain as move_absolute(), through the relative calls. The two kinds have separate
// create, spaces, value and start functions, which must not be mixed.
bool Session::move_relative(gint channel, const Move &move, GError **error) const
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_relative_movement_create(error);
    return movement &&
           yx_ptz_movement_handler_set_relative_spaces(pan_tilt_space(move.unitless),
                                                       SPEED_UNITLESS,
                                                       YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
           yx_ptz_relative_movement_set_pan_tilt_zoom(movement, move.pan, move.tilt, move.speed,
                                                      move.zoom, YX_PTZ_MOVEMENT_NO_VALUE, error) &&
           yx_ptz_movement_handler_relative_move(group_, channel, movement, 0, nullptr, nullptr,
                                                 error);
}

// Takes speeds instead of a target, so only the speed space is chosen and there is no degree or
// unit-less option. stop_continuous() is the counterpart that ends the motion.
bool Session::move_continuous(gint channel, const Speeds &speeds, GError **error) const
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_continuous_movement_create(error);
    return movement && yx_ptz_movement_handler_set_continuous_spaces(SPEED_UNITLESS, error) &&
           yx_ptz_continuous_movement_set_pan_tilt_zoom(movement, speeds.pan, speeds.tilt,
                                                        speeds.zoom, 0, error) &&
           yx_ptz_movement_handler_continuous_start(group_, channel, movement, 0, nullptr, nullptr,
                                                    error);
}

// The two flags select pan/tilt and zoom separately, so one can be stopped without naming the
// other.
bool Session::stop_continuous(gint channel, bool pan_tilt, bool zoom, GError **error) const
{
    return yx_ptz_movement_handler_continuous_stop(group_, channel, pan_tilt, zoom, 0, nullptr,
                                                   nullptr, error);
}

bool Session::go_home(gint channel, YXPTZFixed speed, GError **error) const
{
    return yx_ptz_preset_handler_goto_home(group_, channel, speed, PRESET_SPEED_UNITLESS, 0,
                                           nullptr, nullptr, error);
}

// by_name decides which field of the reference counts; the other is ignored. The same holds for
// set_preset() and remove_preset().
bool Session::go_to_preset(gint channel, const PresetRef &preset, YXPTZFixed speed,
                           GError **error) const
{
    if (preset.by_name)
        return yx_ptz_preset_handler_goto_preset_name(group_, channel, preset.name.c_str(), speed,
                                                      PRESET_SPEED_UNITLESS, 0, nullptr, nullptr,
                                                      error);
    return yx_ptz_preset_handler_goto_preset_number(
        group_, channel, preset.number, speed, PRESET_SPEED_UNITLESS, 0, nullptr, nullptr, error);
}

// Creates the preset by name alone; the library reports its number through the last output
// argument.
bool Session::add_preset(gint channel, const std::string &name, gint32 *number,
                         GError **error) const
{
    return yx_ptz_preset_handler_create_preset_name(group_, channel, name.c_str(), number, error);
}

bool Session::set_preset(gint channel, const PresetRef &preset, GError **error) const
{
    if (preset.by_name)
        return yx_ptz_preset_handler_set_preset_name(group_, channel, preset.name.c_str(), 0,
                                                     error);
    return yx_ptz_preset_handler_set_preset_number(group_, channel, preset.number, 0, error);
}

bool Session::remove_preset(gint channel, const PresetRef &preset, GError **error) const
{
    if (preset.by_name)
        return yx_ptz_preset_handler_remove_preset_name(group_, channel, preset.name.c_str(),
                                                        error);
    return yx_ptz_preset_handler_remove_preset_number(group_, channel, preset.number, error);
}

// One call serves every kind of request. The answer goes directly into the fields of place, so
// place must not be null.
bool Session::queue_request(gint channel, YXPTZControlQueueRequest request, QueuePlace *place,
                            GError **error) const
{
    return yx_ptz_control_queue_request(group_, channel, request, &place->pos,
                                        &place->time_to_pos_one, &place->poll_time, error);
}

// Returns the text between the lead and the next closing quote: a message with “demo” after the
// lead gives demo. A null error, a null message, a missing lead or a missing closing quote all
// give an empty string, so callers need no check of their own.
std::string holder_named_in(const GError *error)
{
    static constexpr const char *lead = "controlled by user group \u201c";
    static constexpr const char *close = "\u201d";
    if (!error || !error->message)
        return {};
    const char *start = std::strstr(error->message, lead);
    if (!start)
        return {};
    // Skips the lead in bytes, including the three bytes of its opening quote in UTF-8, so that
    // start is at the name itself.
    start += std::strlen(lead);
    const char *end = std::strstr(start, close);
    return end ? std::string(start, end) : std::string();
}

} // namespace yxptz
