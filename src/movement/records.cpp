// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Movement records: what one absolute, relative or continuous move does, in
// the service's units, converted from the application's spaces when the
// record is filled.
#include "movement/movement.h"

#include "core/checks.h"
#include "core/fixed.h"

namespace yxptz
{
namespace
{

// Error text shared by the setters and the destroy functions when they are handed a NULL record.
constexpr char NO_MOVEMENT[] = "The PTZ movement object is not created";

// Guards each entry point that takes a record. A NULL record is reported with the instance code,
// not as a bad parameter, and the caller then returns FALSE before touching any field.
bool check_record(const YXPTZMovement *movement, GError **error) noexcept
{
    if (movement != nullptr)
        return true;
    set_error(error, YX_PTZ_ERROR_INSTANCE, NO_MOVEMENT);
    return false;
}

// Clears the motion part; the seventh word keeps its value.
void _yx_ptz_movement_clear(YXPTZMovement *movement) noexcept
{
    // Neither speed nor cont_arg is touched here, so new_record sets speed itself, and a setter
    // that clears after a failure keeps the speed it has just written.
    movement->pan = 0;
    movement->pan_kind = YX_PTZ_MOVE_KIND_NONE;
    movement->tilt = 0;
    movement->tilt_kind = YX_PTZ_MOVE_KIND_NONE;
    movement->zoom = 0;
    movement->zoom_kind = YX_PTZ_MOVE_KIND_NONE;
}

// Pan or tilt in degrees: unit-less turns are multiplied by 360.
void set_angle(YXPTZFixed value, YXPTZMovementPanTiltSpace space, YXPTZMoveKind kind,
               YXPTZFixed *field, YXPTZMoveKind *field_kind) noexcept
{
    // The mark has to be caught before the conversion, because fixed_mul would scale it like an
    // ordinary number. Zero is not the mark: an angle of 0 is a real value and keeps its kind.
    // Unit-less 0.5 (0x8000) becomes 180.0 degrees (0x00B40000), while a value already in degrees
    // is stored unchanged.
    if (value == YX_PTZ_MOVEMENT_NO_VALUE) {
        *field = 0;
        *field_kind = YX_PTZ_MOVE_KIND_NONE;
        return;
    }
    *field = space == YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS ? fixed_mul(value, FIXED_360) : value;
    *field_kind = kind;
}

// A continuous speed in service steps; 0 and no value leave the motion out.
void set_speed(YXPTZFixed speed, YXPTZFixed *field, YXPTZMoveKind *field_kind) noexcept
{
    // Unlike in set_angle, zero here means no motion. The field and its kind are overwritten in
    // that case too, so a reused record does not keep an old speed. A speed of -0.25 is stored as
    // -25.0; the sign survives the scaling.
    if (speed == 0 || speed == YX_PTZ_MOVEMENT_NO_VALUE) {
        *field = 0;
        *field_kind = YX_PTZ_MOVE_KIND_NONE;
        return;
    }
    *field = fixed_mul(speed, FIXED_100);
    *field_kind = YX_PTZ_MOVE_KIND_CONTINUOUS;
}

// The body of the absolute and relative setters. A failure part-way leaves
// what the earlier steps wrote: callers see a record that is exactly as far
// along as the first failing check.
inline gboolean
_yx_ptz_movement_set_pan_tilt_zoom(YXPTZMovement *movement, YXPTZFixed pan, YXPTZFixed tilt,
                                   YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZFixed speed,
                                   YXPTZMovementPanTiltSpeedSpace speed_space, YXPTZFixed zoom,
                                   YXPTZMovementZoomSpace zoom_space, YXPTZFixed unused,
                                   YXPTZMoveKind kind, GError **error) noexcept
{
    // Checked before the first write, so a bad pan tilt space leaves the record as it was.
    if (pan_tilt_space != YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS &&
        pan_tilt_space != YX_PTZ_MOVEMENT_PAN_TILT_DEGREE)
        return parameter_error(error, "The pan tilt space is not valid");
    // Both angles are in the record before the speed space is looked at. If that next check fails,
    // the record holds the new pan and tilt beside its earlier speed and zoom.
    set_angle(pan, pan_tilt_space, kind, &movement->pan, &movement->pan_kind);
    set_angle(tilt, pan_tilt_space, kind, &movement->tilt, &movement->tilt_kind);

    if (speed_space != YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS)
        return parameter_error(error, "The pan tilt speed is not valid");
    // Every speed is scaled, the no-value mark included.
    movement->speed = fixed_mul(speed, FIXED_100);

    // This is the one failure that also wipes the motion: pan and tilt, written above, go back to
    // 0 and kind NONE. The new speed stays, since the clear does not cover it.
    if (zoom_space != YX_PTZ_MOVEMENT_ZOOM_UNITLESS) {
        _yx_ptz_movement_clear(movement);
        return parameter_error(error, "The zoom space is not valid");
    }
    // The zoom stays unit-less: the command scales it by the channel.
    if (zoom == YX_PTZ_MOVEMENT_NO_VALUE) {
        // The kind marks the zoom as absent. The value alone could not, because a zoom of 0 is
        // valid and takes the branch below.
        movement->zoom = 0;
        movement->zoom_kind = YX_PTZ_MOVE_KIND_NONE;
    } else {
        movement->zoom = zoom;
        movement->zoom_kind = kind;
    }

    // Tested last, when the record is already completely filled. A FALSE from here therefore comes
    // with a record holding the new pan, tilt, speed and zoom.
    if (unused != YX_PTZ_MOVEMENT_NO_VALUE)
        return parameter_error(error,
                               "The unused parameter must be set to YX_PTZ_MOVEMENT_NO_VALUE");
    return TRUE;
}

// Makes an empty record owned by the caller, who gives it back through a destroy function.
// g_slice_alloc ends the process when memory runs out, so the result needs no NULL check.
YXPTZMovement *new_record() noexcept
{
    // The slice memory arrives uninitialised; the clear and the speed assignment below give the
    // motion fields and the speed defined values.
    auto *movement = static_cast<YXPTZMovement *>(g_slice_alloc(sizeof(YXPTZMovement)));
    _yx_ptz_movement_clear(movement);
    movement->speed = 0;
    return movement;
}

// Any record may be freed by any of the three destroy functions.
gboolean destroy_record(YXPTZMovement *movement, GError **error) noexcept
{
    // Destroying NULL is an error here, not the silent no-op of g_free.
    if (!check_record(movement, error))
        return FALSE;
    // The slice allocator keeps no block size, so this must be the same sizeof that new_record
    // allocated with.
    g_slice_free1(sizeof(YXPTZMovement), movement);
    return TRUE;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

// The three create functions return identical records. What sort of move a record describes is
// decided by the setter that fills it, through the kind fields.
extern "C" YX_PTZ_API YXPTZMovement *yx_ptz_absolute_movement_create(GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    return new_record();
}

extern "C" YX_PTZ_API YXPTZMovement *yx_ptz_relative_movement_create(GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    return new_record();
}

extern "C" YX_PTZ_API YXPTZMovement *yx_ptz_continuous_movement_create(GError **error) noexcept
{
    ENTRY_CHECK(error, nullptr);
    return new_record();
}

extern "C" YX_PTZ_API gboolean yx_ptz_absolute_movement_destroy(YXPTZMovement *movement,
                                                                GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return destroy_record(movement, error);
}

extern "C" YX_PTZ_API gboolean yx_ptz_relative_movement_destroy(YXPTZMovement *movement,
                                                                GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return destroy_record(movement, error);
}

extern "C" YX_PTZ_API gboolean yx_ptz_continuous_movement_destroy(YXPTZMovement *movement,
                                                                  GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    return destroy_record(movement, error);
}

// Fills the record for an absolute move using the handler's absolute spaces. The angles and the
// zoom get kind ABSOLUTE unless they carry the no-value mark.
extern "C" YX_PTZ_API gboolean yx_ptz_absolute_movement_set_pan_tilt_zoom(
    YXPTZMovement *movement, YXPTZFixed pan, YXPTZFixed tilt, YXPTZFixed speed, YXPTZFixed zoom,
    YXPTZFixed unused, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (!check_record(movement, error))
        return FALSE;
    // All three settings are read before any of them is checked.
    const YXPTZMovementPanTiltSpace pan_tilt_space =
        yx_ptz_movement_handler_get_abs_pan_tilt_space();
    const YXPTZMovementPanTiltSpeedSpace speed_space =
        yx_ptz_movement_handler_get_abs_pan_tilt_speed_space();
    const YXPTZMovementZoomSpace zoom_space = yx_ptz_movement_handler_get_abs_zoom_space();
    // The body takes its arguments in another order than this function: each space stands beside
    // the value it applies to. Angles, speed and zoom share one type, so a swapped pair would
    // compile without complaint.
    return _yx_ptz_movement_set_pan_tilt_zoom(movement, pan, tilt, pan_tilt_space, speed,
                                              speed_space, zoom, zoom_space, unused,
                                              YX_PTZ_MOVE_KIND_ABSOLUTE, error);
}

// Same body as the absolute setter, fed with the handler's relative spaces. A relative angle of 0
// is still stored with kind RELATIVE; leaving an axis out takes the no-value mark.
extern "C" YX_PTZ_API gboolean yx_ptz_relative_movement_set_pan_tilt_zoom(
    YXPTZMovement *movement, YXPTZFixed pan, YXPTZFixed tilt, YXPTZFixed speed, YXPTZFixed zoom,
    YXPTZFixed unused, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (!check_record(movement, error))
        return FALSE;
    const YXPTZMovementPanTiltSpace pan_tilt_space =
        yx_ptz_movement_handler_get_rel_pan_tilt_space();
    const YXPTZMovementPanTiltSpeedSpace speed_space =
        yx_ptz_movement_handler_get_rel_pan_tilt_speed_space();
    const YXPTZMovementZoomSpace zoom_space = yx_ptz_movement_handler_get_rel_zoom_space();
    return _yx_ptz_movement_set_pan_tilt_zoom(movement, pan, tilt, pan_tilt_space, speed,
                                              speed_space, zoom, zoom_space, unused,
                                              YX_PTZ_MOVE_KIND_RELATIVE, error);
}

// Stores speeds in the pan, tilt and zoom fields, where the other setters store angles and a zoom.
// One space setting covers all three speeds; no zoom space is consulted.
extern "C" YX_PTZ_API gboolean yx_ptz_continuous_movement_set_pan_tilt_zoom(
    YXPTZMovement *movement, YXPTZFixed pan_speed, YXPTZFixed tilt_speed, YXPTZFixed zoom_speed,
    gint32 cont_arg, GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    if (!check_record(movement, error))
        return FALSE;
    // The single space check precedes the writes, so unlike the shared body above, a failure here
    // leaves the record unchanged.
    if (yx_ptz_movement_handler_get_cont_pan_tilt_speed_space() !=
        YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS)
        return parameter_error(error, "The pan tilt speed space is not valid");
    // Three zero speeds are accepted: the call succeeds and the record ends up with every kind set
    // to NONE.
    set_speed(pan_speed, &movement->pan, &movement->pan_kind);
    set_speed(tilt_speed, &movement->tilt, &movement->tilt_kind);
    set_speed(zoom_speed, &movement->zoom, &movement->zoom_kind);
    // Stored as given, with no scaling or range check.
    movement->cont_arg = cont_arg;
    return TRUE;
}
