// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The failing service: every operation of the contract forwards to the
// private copy of the virtual camera (its operations renamed camera_zelmar_*)
// unless it is the call the switch is armed for.
#include "fault_service.h"

#include <atomic>

#include "zelmar.h"

// The camera's operations under their new names, with the contract's types.
#define CAMERA(op) extern "C" decltype(op) camera_##op;
// Passes each operation on to the camera's function of the same name with the camera_ prefix,
// except for one chosen call, which fails. A test sets the number of that call and the way it
// fails with fault_service_arm(), runs its code, then asks how many calls were made and which
// operation failed. The operations all go through guarded(), which counts them together, whatever
// their kind, and compares the count with the armed number. The four atomics below hold this state
// for the whole process.
CAMERA(zelmar_init)
CAMERA(zelmar_cleanup)
CAMERA(zelmar_get_num_video_channels)
CAMERA(zelmar_add_user_group)
CAMERA(zelmar_remove_user_group)
CAMERA(zelmar_queue)
CAMERA(zelmar_move_ptz_ext)
CAMERA(zelmar_get_ptz_status)
CAMERA(zelmar_get_ptz_limits)
CAMERA(zelmar_get_ptz_driver_capabilities)
CAMERA(zelmar_is_ptz_moving)
CAMERA(zelmar_create_preset_name)
CAMERA(zelmar_remove_preset_number)
CAMERA(zelmar_remove_preset_name)
CAMERA(zelmar_set_preset_number)
CAMERA(zelmar_set_preset_name)
CAMERA(zelmar_goto_preset_number)
CAMERA(zelmar_goto_preset_name)
CAMERA(zelmar_goto_home)
CAMERA(zelmar_query_presets)
#undef CAMERA

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::atomic<guint> calls{0};
// The count of the first call is 1, so 0 means that no call is to fail.
std::atomic<guint> point{0};
std::atomic<FaultMode> mode{FAULT_MODE_NO_ERROR};
// Points to an operation's __func__, which has static storage and so stays valid after the
// operation returns.
std::atomic<const gchar *> failed{nullptr};

// Runs `call` unless this is the armed call. The armed call fails as the
// mode says: at once, at once with an error, or after `call` succeeded, when
// `undo` takes back what it handed out.
template <typename Call, typename Undo>
auto guarded(const gchar *operation, GError **error, Call &&call, Undo &&undo) -> decltype(call())
{
    // The increment is atomic, so calls from several threads get different numbers and one of them
    // matches. Armed at 3, calls 1 and 2 go to the camera, call 3 fails and call 4 goes to the
    // camera again.
    if (++calls != point.load())
        return call();
    failed = operation;
    switch (mode.load()) {
    case FAULT_MODE_AFTER_WORK:
        // If the camera itself refuses the call, nothing was handed out and undo must not run; an
        // error the camera set then stays. After a success, the caller sees a failure without an
        // error.
        if (call())
            undo();
        break;
    case FAULT_MODE_WITH_ERROR:
        // Does nothing when error is NULL, so zelmar_init, zelmar_cleanup and
        // zelmar_get_num_video_channels, which have no error slot, just return 0 in this mode.
        g_set_error_literal(error, FAULT_SERVICE_ERROR, FAULT_SERVICE_ERROR_INJECTED,
                            FAULT_SERVICE_MESSAGE);
        break;
    case FAULT_MODE_NO_ERROR:
        break;
    }
    // The failure value for each return type used here: FALSE for the operations that report
    // success, and no channels for the one that returns a count.
    return 0;
}

// For operations that hand out nothing the caller must release. In the after-work mode, what the
// camera did and wrote to the outputs stays as it is.
template <typename Call>
auto guarded(const gchar *operation, GError **error, Call &&call)
{
    return guarded(operation, error, call, [] {});
}

} // namespace

// Starts a new run. calls is zeroed last, so the numbering starts again only when the mode and the
// point are in place. With 0 for at, no call fails but all are still counted, which tells a test
// how many points there are to try.
EXPORT void fault_service_arm(guint at, FaultMode how)
{
    failed = nullptr;
    mode = how;
    point = at;
    calls = 0;
}

// Counts from the last fault_service_arm() and includes the call that failed.
EXPORT guint fault_service_calls(void)
{
    return calls.load();
}

// NULL until the armed call is reached, which tells a test that its run made fewer calls than the
// armed number. The string is static and must not be freed.
EXPORT const gchar *fault_service_failed_operation(void)
{
    return failed.load();
}

// --- the contract -----------------------------------------------------------

gboolean zelmar_init(void)
{
    // __func__ is taken here, outside the lambda, where it is the operation's name; inside, it
    // would name the lambda's call operator.
    return guarded(__func__, nullptr, [] { return camera_zelmar_init(); });
}

// In the after-work mode the camera has already been cleaned up when the caller gets FALSE.
gboolean zelmar_cleanup(void)
{
    return guarded(__func__, nullptr, [] { return camera_zelmar_cleanup(); });
}

// A failure here looks like a device without channels, as the return value is all the caller gets.
gint zelmar_get_num_video_channels(void)
{
    return guarded(__func__, nullptr, [] { return camera_zelmar_get_num_video_channels(); });
}

// Only the after-work mode writes -1 over the id. The undo does not ask the camera to remove the
// group, and in the other two modes *group_id is left untouched.
gboolean zelmar_add_user_group(const gchar *name, gint32 priority, gint32 poll_timeout,
                               gint32 flags, gint32 control_timeout, gint32 *group_id,
                               GError **error)
{
    // The service reports a failed add through the id.
    return guarded(
        __func__, error,
        [&] {
            return camera_zelmar_add_user_group(name, priority, poll_timeout, flags,
                                                control_timeout, group_id, error);
        },
        [&] { *group_id = -1; });
}

// After work, the camera has already carried out the removal that the caller is told has failed.
gboolean zelmar_remove_user_group(gint32 group_id, GError **error)
{
    return guarded(__func__, error,
                   [&] { return camera_zelmar_remove_user_group(group_id, error); });
}

// The three outputs keep the camera's values after work, beside a result of FALSE; in the other
// modes they are not written.
gboolean zelmar_queue(gint channel, const gchar *group, gint32 reserved, gint32 request,
                      gint32 *queue_pos, gint32 *time_to_pos_one, gint32 *poll_time, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_queue(channel, group, reserved, request, queue_pos, time_to_pos_one,
                                   poll_time, error);
    });
}

// Many neighbouring parameters share a type, so the compiler would not notice two of them swapped.
// The order must match the declaration.
gboolean zelmar_move_ptz_ext(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                             ZelmarFixed pan, ZelmarFixed pan2, gint32 pan3, gint32 pan_kind,
                             ZelmarFixed tilt, ZelmarFixed tilt2, gint32 tilt3, gint32 tilt_kind,
                             ZelmarFixed zoom, ZelmarFixed zoom2, gint32 zoom3, gint32 zoom_kind,
                             ZelmarFixed w17, ZelmarFixed w18, gint32 w19, gint32 w20,
                             ZelmarFixed w21, ZelmarFixed w22, gint32 w23, gint32 w24,
                             ZelmarFixed w25, ZelmarFixed w26, gint32 w27, gint32 w28,
                             ZelmarFixed speed, ZelmarFixed w30, gint32 w31, gint32 cont_arg,
                             gint32 w33, gint32 w34, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_move_ptz_ext(
            invoke_type, channel, group, reserved, pan, pan2, pan3, pan_kind, tilt, tilt2, tilt3,
            tilt_kind, zoom, zoom2, zoom3, zoom_kind, w17, w18, w19, w20, w21, w22, w23, w24, w25,
            w26, w27, w28, speed, w30, w31, cont_arg, w33, w34, error);
    });
}

// After work, the record is freed and the pointer set to NULL, since a caller that is told of a
// failure would have no reason to free it and a leak check would blame the caller.
gboolean zelmar_get_ptz_status(gint channel, ZelmarPtzStatus **status, GError **error)
{
    return guarded(
        __func__, error, [&] { return camera_zelmar_get_ptz_status(channel, status, error); },
        [&] { g_clear_pointer(status, g_free); });
}

// The undo does not run in the modes that skip the camera, so *limits then still holds what the
// caller put there.
gboolean zelmar_get_ptz_limits(gint channel, ZelmarPtzLimits **limits, GError **error)
{
    return guarded(
        __func__, error, [&] { return camera_zelmar_get_ptz_limits(channel, limits, error); },
        [&] { g_clear_pointer(limits, g_free); });
}

gboolean zelmar_get_ptz_driver_capabilities(gint channel, ZelmarPtzCapabilities **caps,
                                            GError **error)
{
    return guarded(
        __func__, error,
        [&] { return camera_zelmar_get_ptz_driver_capabilities(channel, caps, error); },
        [&] { g_clear_pointer(caps, g_free); });
}

gboolean zelmar_is_ptz_moving(gint channel, gboolean *is_moving, GError **error)
{
    return guarded(__func__, error,
                   [&] { return camera_zelmar_is_ptz_moving(channel, is_moving, error); });
}

// After work, the preset exists in the camera and *number may hold its number, although the result
// is FALSE.
gboolean zelmar_create_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, gint32 *number, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_create_preset_name(channel, group, reserved, name, number, error);
    });
}

gboolean zelmar_remove_preset_number(gint channel, const gchar *group, gint32 reserved,
                                     gint32 number, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_remove_preset_number(channel, group, reserved, number, error);
    });
}

gboolean zelmar_remove_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_remove_preset_name(channel, group, reserved, name, error);
    });
}

gboolean zelmar_set_preset_number(gint channel, const gchar *group, gint32 reserved, gint32 number,
                                  gint32 preset_arg, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_set_preset_number(channel, group, reserved, number, preset_arg, error);
    });
}

gboolean zelmar_set_preset_name(gint channel, const gchar *group, gint32 reserved,
                                const gchar *name, gint32 preset_arg, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_set_preset_name(channel, group, reserved, name, preset_arg, error);
    });
}

// After work, the camera has already been given the callback and its user_data when the caller
// sees the failure. In the other modes it never receives them.
gboolean zelmar_goto_preset_number(gint32 invoke_type, gint channel, const gchar *group,
                                   gint32 reserved, gint32 number, ZelmarFixed speed,
                                   ZelmarCallback callback, gpointer user_data, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_goto_preset_number(invoke_type, channel, group, reserved, number,
                                                speed, callback, user_data, error);
    });
}

gboolean zelmar_goto_preset_name(gint32 invoke_type, gint channel, const gchar *group,
                                 gint32 reserved, const gchar *name, ZelmarFixed speed,
                                 ZelmarCallback callback, gpointer user_data, GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_goto_preset_name(invoke_type, channel, group, reserved, name, speed,
                                              callback, user_data, error);
    });
}

gboolean zelmar_goto_home(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                          ZelmarFixed speed, ZelmarCallback callback, gpointer user_data,
                          GError **error)
{
    return guarded(__func__, error, [&] {
        return camera_zelmar_goto_home(invoke_type, channel, group, reserved, speed, callback,
                                       user_data, error);
    });
}

// The camera hands out an array and its entries as separate allocations, so the undo has to
// release both.
gboolean zelmar_query_presets(gint channel, const gchar *group, gint32 reserved, gint32 query_arg,
                              ZelmarPreset ***presets, guint16 *count, GError **error)
{
    return guarded(
        __func__, error,
        [&] {
            return camera_zelmar_query_presets(channel, group, reserved, query_arg, presets, count,
                                               error);
        },
        [&] {
            // The entries go before the array that holds their addresses. With a count of 2,
            // entries 0 and 1 are freed, then the array; *count still says 2 afterwards. A NULL
            // array ends the loop at once.
            for (guint16 i = 0; *presets != nullptr && i < *count; ++i)
                g_free((*presets)[i]);
            g_clear_pointer(presets, g_free);
        });
}
