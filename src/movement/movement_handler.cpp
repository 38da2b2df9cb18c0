// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The movement handler: the coordinate spaces of the three kinds of move, the
// channel count and the zoom scale of every channel.
#include "movement/movement.h"

#include <atomic>

#include "core/checks.h"
#include "core/fixed.h"
#include "mutex_lock.h"
#include "zelmar.h"

namespace yxptz
{

// Allocated zeroed from the slice allocator by create and released by free_handler. The space
// settings may change during the handler's life, which is why they need the mutex, while the count
// and the scales stay as create left them.
struct YXPTZMovementHandler {
    // Guarded by spaces_mutex once the handler is published.
    YXPTZMovementPanTiltSpace abs_pan_tilt_space;
    YXPTZMovementPanTiltSpeedSpace abs_pan_tilt_speed_space;
    YXPTZMovementZoomSpace abs_zoom_space;
    YXPTZMovementPanTiltSpace rel_pan_tilt_space;
    YXPTZMovementPanTiltSpeedSpace rel_pan_tilt_speed_space;
    YXPTZMovementZoomSpace rel_zoom_space;
    YXPTZMovementPanTiltSpeedSpace cont_pan_tilt_speed_space;
    // Written by create only.
    gint32 num_video_channels;
    // Holds num_video_channels entries in a separate allocation owned by the handler, so channel 3
    // is found at index 2. An entry of ZOOM_SCALE_NO_PTZ marks a channel without PTZ.
    YXPTZFixed *zoom_scales; // index channel - 1
};

namespace
{

// Published complete by create (release) and withdrawn by destroy; read
// without a lock (acquire).
std::atomic<YXPTZMovementHandler *> instance{nullptr};
// A GMutex in static storage needs no g_mutex_init, and it outlives each handler, so it stays
// valid across destroy and a new create.
GMutex spaces_mutex;

// The acquire load pairs with the release store in create: a thread that sees the pointer also
// sees the fields written before it was published. The result is null before create and after
// destroy.
YXPTZMovementHandler *current() noexcept
{
    return instance.load(std::memory_order_acquire);
}

constexpr char NO_INSTANCE[] = "The PTZ movement handler instance is not created";

// The defaults serve twice, as the initial values in create and as the fallback of the getters, so
// a getter gives the same answer without a handler as with a fresh one.
constexpr YXPTZMovementPanTiltSpace DEFAULT_PAN_TILT_SPACE = YX_PTZ_MOVEMENT_PAN_TILT_DEGREE;
constexpr YXPTZMovementPanTiltSpeedSpace DEFAULT_SPEED_SPACE =
    YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS;
constexpr YXPTZMovementZoomSpace DEFAULT_ZOOM_SPACE = YX_PTZ_MOVEMENT_ZOOM_UNITLESS;

// Asks the driver of one channel for its capabilities. A channel whose probe
// fails, or succeeds without handing back a record, has no PTZ; a record
// handed back beside a failure is ours and is freed all the same.
YXPTZFixed probe_zoom_scale(gint channel) noexcept
{
    g_autofree ZelmarPtzCapabilities *caps = nullptr;
    // The null error argument drops the reason for a failure, because a failed probe only marks
    // the channel and does not by itself make create fail.
    if (!zelmar_get_ptz_driver_capabilities(channel, &caps, nullptr) || caps == nullptr)
        return ZOOM_SCALE_NO_PTZ;
    return (caps->mask & ZELMAR_CAP_WIDE_ZOOM) != 0 ? FIXED_19999 : FIXED_9999;
}

// The array goes first because its pointer lives in the struct. It may be null when there are no
// channels, which g_free accepts. The slice size has to match the one create allocated.
void free_handler(YXPTZMovementHandler *handler) noexcept
{
    g_free(handler->zoom_scales);
    g_slice_free1(sizeof(YXPTZMovementHandler), handler);
}

// The limit is exclusive: with limit 2, values 0 and 1 pass. As the value is taken as unsigned, a
// negative one such as -1 arrives as 4294967295 and fails the same single comparison.
bool check_space(guint32 value, guint32 limit, const char *message, GError **error) noexcept
{
    return value < limit || parameter_error(error, message);
}

// The checks shared by the absolute and relative setters, in their order.
bool check_spaces(const YXPTZMovementHandler *handler, YXPTZMovementPanTiltSpace pan_tilt_space,
                  YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
                  YXPTZMovementZoomSpace zoom_space, GError **error) noexcept
{
    if (!check_movement_handler(handler, error))
        return false;
    // Evaluation stops at the first failure, so at most one message is reported, and the setters
    // store nothing unless all three values pass.
    return check_space(pan_tilt_space, 2, "The pan_tilt_space is out of range", error) &&
           check_space(pan_tilt_speed_space, 1, "The pan_tilt_speed_space is out of range",
                       error) &&
           check_space(zoom_space, 2, "The zoom_space is out of range", error);
}

// One space setting under the mutex, or its default without a handler.
template <typename T>
T read_space(T YXPTZMovementHandler::*field, T fallback) noexcept
{
    const YXPTZMovementHandler *handler = current();
    if (handler == nullptr)
        return fallback;
    // The lock is held until the return value has been copied out, since the guard is destroyed
    // only after the return expression is evaluated.
    const MutexLock lock(&spaces_mutex);
    return handler->*field;
}

} // namespace
} // namespace yxptz

using namespace yxptz;

const YXPTZMovementHandler *yxptz::movement_handler_instance() noexcept
{
    return current();
}

gint32 yxptz::num_video_channels(const YXPTZMovementHandler *handler) noexcept
{
    return handler->num_video_channels;
}

// Does no checking of its own: the handler must be non-null and the channel must already have
// passed check_channel, as the index is simply one less than the channel.
YXPTZFixed yxptz::zoom_scale(const YXPTZMovementHandler *handler, gint channel) noexcept
{
    return handler->zoom_scales[channel - 1];
}

bool yxptz::check_movement_handler(const YXPTZMovementHandler *handler, GError **error) noexcept
{
    if (handler != nullptr)
        return true;
    set_error(error, YX_PTZ_ERROR_INSTANCE, NO_INSTANCE);
    return false;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_create(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    // An existing handler is left untouched, and the call returns FALSE without setting an error.
    if (current() != nullptr)
        return FALSE;

    auto *handler =
        static_cast<YXPTZMovementHandler *>(g_slice_alloc0(sizeof(YXPTZMovementHandler)));
    handler->abs_pan_tilt_space = DEFAULT_PAN_TILT_SPACE;
    handler->abs_pan_tilt_speed_space = DEFAULT_SPEED_SPACE;
    handler->abs_zoom_space = DEFAULT_ZOOM_SPACE;
    handler->rel_pan_tilt_space = DEFAULT_PAN_TILT_SPACE;
    handler->rel_pan_tilt_speed_space = DEFAULT_SPEED_SPACE;
    handler->rel_zoom_space = DEFAULT_ZOOM_SPACE;
    handler->cont_pan_tilt_speed_space = DEFAULT_SPEED_SPACE;

    // A negative count is no channel: nothing to size an array from.
    const gint32 reported = zelmar_get_num_video_channels();
    // With a reported count of -1, channels becomes 0, g_new0 returns null, the loop below does
    // not run and create ends in the error for no PTZ channels.
    const gint32 channels = reported > 0 ? reported : 0;
    handler->num_video_channels = channels;
    handler->zoom_scales = g_new0(YXPTZFixed, channels);

    bool found = false;
    for (gint32 i = 0; i < channels; ++i) {
        // The service numbers channels from 1, the array from 0.
        handler->zoom_scales[i] = probe_zoom_scale(i + 1);
        // The loop does not stop at the first PTZ channel, because every entry needs its scale.
        // One such channel is enough for create to succeed.
        found = found || handler->zoom_scales[i] != ZOOM_SCALE_NO_PTZ;
    }
    if (!found) {
        set_error(error, YX_PTZ_ERROR_INSTANCE,
                  "Could not create the movement handler. There are no video channels or view "
                  "areas with PTZ functionality enabled.");
        free_handler(handler);
        return FALSE;
    }
    // Has to stay the last step: the plain writes above take no lock because no other thread can
    // reach the handler before this store.
    instance.store(handler, std::memory_order_release);
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_destroy(GError **error) noexcept
{
    ENTRY_CHECK(error, FALSE);
    YXPTZMovementHandler *handler = current();
    if (!check_movement_handler(handler, error))
        return FALSE;
    // Withdrawn before the memory is released, so that later calls to current() find null, and
    // create can then build a new handler.
    instance.store(nullptr, std::memory_order_release);
    free_handler(handler);
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_set_absolute_spaces(
    YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
    YXPTZMovementZoomSpace zoom_space, GError **error) noexcept
{
    YXPTZMovementHandler *handler = current();
    if (!check_spaces(handler, pan_tilt_space, pan_tilt_speed_space, zoom_space, error))
        return FALSE;
    // One lock spans the three stores, so two concurrent setters cannot leave a mixture of their
    // values.
    const MutexLock lock(&spaces_mutex);
    handler->abs_pan_tilt_space = pan_tilt_space;
    handler->abs_pan_tilt_speed_space = pan_tilt_speed_space;
    handler->abs_zoom_space = zoom_space;
    return TRUE;
}

extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_set_relative_spaces(
    YXPTZMovementPanTiltSpace pan_tilt_space, YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space,
    YXPTZMovementZoomSpace zoom_space, GError **error) noexcept
{
    YXPTZMovementHandler *handler = current();
    if (!check_spaces(handler, pan_tilt_space, pan_tilt_speed_space, zoom_space, error))
        return FALSE;
    const MutexLock lock(&spaces_mutex);
    handler->rel_pan_tilt_space = pan_tilt_space;
    handler->rel_pan_tilt_speed_space = pan_tilt_speed_space;
    handler->rel_zoom_space = zoom_space;
    return TRUE;
}

// Continuous moves have only a speed space to set. With limit 1, the only value accepted is 0.
extern "C" YX_PTZ_API gboolean yx_ptz_movement_handler_set_continuous_spaces(
    YXPTZMovementPanTiltSpeedSpace pan_tilt_speed_space, GError **error) noexcept
{
    YXPTZMovementHandler *handler = current();
    if (!check_movement_handler(handler, error) ||
        !check_space(pan_tilt_speed_space, 1, "The pan_tilt_speed_space is out of range", error))
        return FALSE;
    const MutexLock lock(&spaces_mutex);
    handler->cont_pan_tilt_speed_space = pan_tilt_speed_space;
    return TRUE;
}

// The getters have no error argument, so a caller cannot tell a missing handler from one that
// holds the default.
extern "C" YX_PTZ_API YXPTZMovementPanTiltSpace
yx_ptz_movement_handler_get_abs_pan_tilt_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::abs_pan_tilt_space, DEFAULT_PAN_TILT_SPACE);
}

extern "C" YX_PTZ_API YXPTZMovementPanTiltSpeedSpace
yx_ptz_movement_handler_get_abs_pan_tilt_speed_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::abs_pan_tilt_speed_space, DEFAULT_SPEED_SPACE);
}

// Each getter locks for itself, so reading the three absolute spaces in turn may combine values
// from before and after a concurrent setter call.
extern "C" YX_PTZ_API YXPTZMovementZoomSpace
yx_ptz_movement_handler_get_abs_zoom_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::abs_zoom_space, DEFAULT_ZOOM_SPACE);
}

extern "C" YX_PTZ_API YXPTZMovementPanTiltSpace
yx_ptz_movement_handler_get_rel_pan_tilt_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::rel_pan_tilt_space, DEFAULT_PAN_TILT_SPACE);
}

extern "C" YX_PTZ_API YXPTZMovementPanTiltSpeedSpace
yx_ptz_movement_handler_get_rel_pan_tilt_speed_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::rel_pan_tilt_speed_space, DEFAULT_SPEED_SPACE);
}

extern "C" YX_PTZ_API YXPTZMovementZoomSpace
yx_ptz_movement_handler_get_rel_zoom_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::rel_zoom_space, DEFAULT_ZOOM_SPACE);
}

extern "C" YX_PTZ_API YXPTZMovementPanTiltSpeedSpace
yx_ptz_movement_handler_get_cont_pan_tilt_speed_space(void) noexcept
{
    return read_space(&YXPTZMovementHandler::cont_pan_tilt_speed_space, DEFAULT_SPEED_SPACE);
}
