// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Queries of one channel: position, limits, field of view and whether the
// unit moves, converted from the service's degrees and zoom steps.
#include "core/checks.h"
#include "core/fixed.h"
#include "movement/movement.h"
#include "zelmar.h"

namespace yxptz
{
namespace
{

constexpr char BAD_PAN_TILT_SPACE[] = "The YXPTZMovementPanTiltSpace is not valid";
constexpr char BAD_ZOOM_SPACE[] = "The YXPTZMovementZoomSpace is not valid";

// The handler and channel checks and one service query. The record comes back
// as the service left it: a failure that still hands one back counts as a
// success, and the error converted for it dies with the caller's local slot.
// A success without a record is a failure of the service.
// The record is the caller's to g_free. The fetch helpers are declared inline
// as a hint, so that each query folds them in.
template <typename Record, gboolean (*query)(gint, Record **, GError **)>
inline Record *fetch(gint channel, GError **error) noexcept
{
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error) ||
        !check_channel(channel, num_video_channels(handler), error))
        return nullptr;
    Record *record = nullptr;
    g_autoptr(GError) service_error = nullptr;
    if (!query(channel, &record, &service_error))
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_MOVEMENT);
    else if (record == nullptr)
        set_error(error, YX_PTZ_ERROR_MOVEMENT, "The PTZ service answered without a result");
    return record;
}

inline ZelmarPtzStatus *_yx_ptz_movement_handler_fetch_status(gint channel, GError **error) noexcept
{
    return fetch<ZelmarPtzStatus, zelmar_get_ptz_status>(channel, error);
}

inline ZelmarPtzLimits *_yx_ptz_movement_handler_fetch_limits(gint channel, GError **error) noexcept
{
    return fetch<ZelmarPtzLimits, zelmar_get_ptz_limits>(channel, error);
}

// An angle in the requested space: degrees, or turns of 360 degrees.
bool convert_angle(YXPTZFixed degrees, YXPTZMovementPanTiltSpace space, YXPTZFixed *out,
                   GError **error) noexcept
{
    switch (space) {
    case YX_PTZ_MOVEMENT_PAN_TILT_DEGREE:
        *out = degrees;
        return true;
    case YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS:
        *out = fixed_div(degrees, FIXED_360);
        return true;
    default:
        return parameter_error(error, BAD_PAN_TILT_SPACE);
    }
}

// A zoom step as a fraction of the channel's zoom range.
YXPTZFixed unitless_zoom(gint32 step, gint channel) noexcept
{
    return fixed_div(int_to_fixed(step), zoom_scale(movement_handler_instance(), channel));
}

// The caller's result slot of a record query: its address is a programming
// error when NULL (reported as g_return_val_if_fail would), and it must hold
// NULL on entry.
template <typename Out>
bool check_result_slot(Out **out, const char *function, const char *expression, const char *message,
                       GError **error) noexcept
{
    if (out == nullptr) {
        report_programming_error(function, expression);
        return false;
    }
    return *out == nullptr || parameter_error(error, message);
}

// A fetch whose errors reach the caller's slot unchanged; a fetch that hands
// back a record succeeded whatever it reported.
template <typename Record>
inline Record *fetch_reporting(Record *(*fetch)(gint, GError **), gint channel,
                               GError **error) noexcept
{
    g_autoptr(GError) local = nullptr;
    Record *record = fetch(channel, &local);
    if (record == nullptr)
        g_propagate_error(error, g_steal_pointer(&local));
    return record;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_get_ptz_status(
    gint channel, YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementZoomSpace zoom_space,
    YXPTZStatus **status, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (!check_result_slot(status, __func__, "status != NULL",
                           "The returning status struct must be set to NULL", error))
        return FALSE;
    g_autofree auto *svc = fetch_reporting(_yx_ptz_movement_handler_fetch_status, channel, error);
    if (svc == nullptr)
        return FALSE;

    // Converted in place first, so that a bad space allocates nothing.
    YXPTZStatus out;
    if (!convert_angle(float_to_fixed(svc->pan), pan_tilt_space, &out.pan, error) ||
        !convert_angle(float_to_fixed(svc->tilt), pan_tilt_space, &out.tilt, error))
        return FALSE;
    out.pan_aux = svc->pan_aux;
    out.tilt_aux = svc->tilt_aux;
    switch (zoom_space) {
    case YX_PTZ_MOVEMENT_ZOOM_UNITLESS:
        out.zoom = unitless_zoom(svc->zoom, channel);
        break;
    case YX_PTZ_MOVEMENT_ZOOM_NATIVE:
        out.zoom = float_to_fixed(svc->native_zoom);
        break;
    default:
        return parameter_error(error, BAD_ZOOM_SPACE);
    }
    out.zoom_aux = svc->zoom_aux;
    out.aux = svc->aux;

    *status = g_new(YXPTZStatus, 1);
    **status = out;
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_get_ptz_limits(
    gint channel, YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementZoomSpace zoom_space,
    YXPTZLimits **limits, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (!check_result_slot(limits, __func__, "limits != NULL",
                           "The returning limits struct must be set to NULL", error))
        return FALSE;
    g_autofree auto *svc = fetch_reporting(_yx_ptz_movement_handler_fetch_limits, channel, error);
    if (svc == nullptr)
        return FALSE;

    // Position maps to position: the service's order is kept.
    YXPTZLimits out;
    if (!convert_angle(int_through_float_to_fixed(svc->min_pan), pan_tilt_space, &out.min_pan,
                       error) ||
        !convert_angle(int_through_float_to_fixed(svc->max_pan), pan_tilt_space, &out.max_pan,
                       error) ||
        !convert_angle(int_through_float_to_fixed(svc->min_tilt), pan_tilt_space, &out.min_tilt,
                       error) ||
        !convert_angle(int_through_float_to_fixed(svc->max_tilt), pan_tilt_space, &out.max_tilt,
                       error))
        return FALSE;
    if (zoom_space != YX_PTZ_MOVEMENT_ZOOM_UNITLESS)
        return parameter_error(error, BAD_ZOOM_SPACE);
    out.min_zoom = unitless_zoom(svc->min_zoom, channel);
    out.max_zoom = unitless_zoom(svc->max_zoom, channel);

    *limits = g_new(YXPTZLimits, 1);
    **limits = out;
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_get_fov(gint channel, YXPTZFixed *h_fov,
                                                               YXPTZFixed *v_fov,
                                                               GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (!check_given(h_fov, "The h_fov parameter is not valid", error) ||
        !check_given(v_fov, "The v_fov parameter is not valid", error))
        return FALSE;

    g_autofree auto *svc = fetch_reporting(_yx_ptz_movement_handler_fetch_status, channel, error);
    if (svc == nullptr)
        return FALSE;
    *h_fov = float_to_fixed(svc->h_fov);
    *v_fov = float_to_fixed(svc->v_fov);
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_is_ptz_moving(gint channel,
                                                                     gboolean *is_moving,
                                                                     GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    const YXPTZMovementHandler *handler = movement_handler_instance();
    if (!check_movement_handler(handler, error) ||
        !check_channel(channel, num_video_channels(handler), error) ||
        !check_given(is_moving, "The is_moving parameter is not valid", error))
        return FALSE;

    // The flag is the service's to write; it is not read here.
    g_autoptr(GError) service_error = nullptr;
    const gboolean result = zelmar_is_ptz_moving(channel, is_moving, &service_error);
    if (result == 0)
        propagate_service_error(error, g_steal_pointer(&service_error), YX_PTZ_ERROR_MOVEMENT);
    return result;
}
