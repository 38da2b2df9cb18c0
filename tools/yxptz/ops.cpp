/*
 * Runs the camera for one command: starts and ends the library session, reads positions, presets
 * and channel data, starts moves and waits for them to finish. Moves and preset queries go through
 * the group that Session::start() obtained, so a started session comes first. The waiting loop
 * polls the camera and sleeps in pause_ms(), which gives up once the signal handler has set the
 * shared flag. catch_interrupts() must have installed that handler for a signal to end a wait in
 * this way. Failures are passed up as a GError.
 */
#include "ops.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "zelmar.h"

namespace yxptz
{
namespace
{

// The last signal caught, or 0 for none. A handler may portably write only such a type, and
// volatile makes the loops read it afresh. Nothing here resets it, so after one signal every later
// pause ends at once.
volatile std::sig_atomic_t interrupt_signal = 0;

} // namespace

// interrupt_exit.cpp: ends the command should it not end by itself in time.
void arm_interrupt_deadline(int signal_number) noexcept;

namespace
{

// Runs in signal context, so it may only do what is async-signal-safe: no output, allocation or
// library call.
void on_interrupt(int signal_number)
{
    interrupt_signal = signal_number;
    arm_interrupt_deadline(signal_number);
}

} // namespace

Session::~Session()
{
    // Skipped after stop(), which clears the flag, so the library is not destroyed twice.
    if (started_)
        yx_ptz_destroy(nullptr);
}

bool Session::start(GError **error)
{
    if (!yx_ptz_create(error))
        return false;
    // From here on a shut-down is owed, even if no group can be obtained and start() reports
    // failure.
    started_ = true;
    group_ = yx_ptz_control_queue_get_app_group_instance(error);
    return group_ != nullptr;
}

bool Session::stop(GError **error)
{
    if (!started_)
        return true;
    // Reset first, so that a failed shut-down is reported once and not tried again by the
    // destructor.
    started_ = false;
    group_ = nullptr;
    return yx_ptz_destroy(error);
}

// Copies three values out of the status record, which g_autofree releases on both paths. On
// failure *out keeps its old contents.
bool read_position(gint channel, bool unitless, bool native_zoom, Position *out, GError **error)
{
    g_autofree YXPTZStatus *status = nullptr;
    if (!yx_ptz_movement_handler_get_ptz_status(
            channel, unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
            native_zoom ? YX_PTZ_MOVEMENT_ZOOM_NATIVE : YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status,
            error))
        return false;
    *out = Position{status->pan, status->tilt, status->zoom};
    return true;
}

bool query_presets(const Session &session, gint channel, std::vector<PresetEntry> *presets,
                   GError **error)
{
    GList *list = yx_ptz_preset_handler_query_presets(session.group(), channel, 0, error);
    if (error && *error)
        return false;
    // Each entry gets its own copy of the name, so the list can be freed afterwards. strnlen
    // bounds the read by the field's size, since a name that fills the field has no terminator.
    for (GList *item = list; item; item = item->next) {
        const auto *preset = static_cast<const ZelmarPreset *>(item->data);
        presets->push_back(PresetEntry{
            preset->number, std::string(preset->name, strnlen(preset->name, sizeof preset->name)),
            preset->pan, preset->tilt, preset->zoom});
    }
    g_list_free_full(list, g_free);
    return true;
}

// Collects capabilities, limits and field of view in that order and stops at the first failure.
// *operation then names the step, for example "limits of channel 2", and info keeps what was
// gathered before it. The caller must pass a real error location holding null, because *error is
// read directly.
bool channel_info(gint channel, bool unitless, ChannelInfo *info, std::string *operation,
                  GError **error)
{
    const std::string which = " of channel " + std::to_string(channel);
    info->channel = channel;
    GList *capabilities = yx_ptz_movement_handler_get_move_capabilities(channel, error);
    if (*error) {
        *operation = "capabilities" + which;
        return false;
    }
    for (GList *item = capabilities; item; item = item->next)
        info->capabilities.emplace_back(static_cast<const char *>(item->data));
    g_list_free_full(capabilities, g_free);

    g_autofree YXPTZLimits *limits = nullptr;
    const YXPTZMovementPanTiltSpace space =
        unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE;
    if (!yx_ptz_movement_handler_get_ptz_limits(channel, space, YX_PTZ_MOVEMENT_ZOOM_UNITLESS,
                                                &limits, error)) {
        *operation = "limits" + which;
        return false;
    }
    info->limits = *limits;
    if (!yx_ptz_movement_handler_get_fov(channel, &info->h_fov, &info->v_fov, error)) {
        *operation = "field of view" + which;
        return false;
    }
    // Set last, so it is true only when all three queries have succeeded.
    info->ptz = true;
    return true;
}

// Each round reads the camera, shows the state, then tests for stopped, timed out and interrupted
// in that order, so a camera found still counts as stopped even past the time limit. *final and
// *elapsed_ms are those of the last complete round.
WaitEnd wait_until_still(gint channel, const WaitOptions &options, Position *final,
                         gint64 *elapsed_ms, GError **error)
{
    const gint64 start = g_get_monotonic_time();
    // On a terminal one line is rewritten in place; in a pipe or file separate lines are printed,
    // at a limited rate.
    const bool in_place = options.show && isatty(STDOUT_FILENO);
    std::string last;
    // Far enough in the past for the first line to be due at once. Half the minimum is used
    // because subtracting G_MININT64 itself from 0 would overflow.
    gint64 last_plain = G_MININT64 / 2;
    // Every way out passes through here, so the rewritten line is closed with a newline before
    // anything else is printed.
    auto end = [&](WaitEnd how) {
        if (in_place)
            std::fputc('\n', stdout);
        std::fflush(stdout);
        return how;
    };

    for (;;) {
        gboolean moving = FALSE;
        // Asked before the position is read: when the answer is still, the position that follows
        // is the resting one. In the other order it could date from just before the stop.
        if (!yx_ptz_movement_handler_is_ptz_moving(channel, &moving, error))
            return end(WaitEnd::failed);
        if (!read_position(channel, false, false, final, error))
            return end(WaitEnd::failed);
        *elapsed_ms = (g_get_monotonic_time() - start) / 1000;

        if (options.show) {
            const std::string line = options.prefix + describe_position(*final, options.target) +
                                     (moving ? "  moving" : "  stopped");
            if (in_place) {
                // Returns to the line's start and erases it, so that a shorter text leaves no
                // remains of a longer one.
                std::printf("\r\033[K%s", line.c_str());
                std::fflush(stdout);
                last = line;
            } else if (line != last &&
                       (!moving || *elapsed_ms - last_plain >= options.plain_every_ms)) {
                // Reached for a changed line that is due or final. With plain_every_ms at 1000,
                // changes at 300 and 600 ms are dropped, but the stopped line is printed whenever
                // it comes.
                std::printf("%s\n", line.c_str());
                last = line;
                last_plain = *elapsed_ms;
            }
        }
        if (!moving)
            return end(WaitEnd::stopped);
        // Zero or less means no limit. The test runs once a round, so the wait can overrun: with a
        // limit of 1000 and an interval of 300 it ends at about 1200 ms.
        if (options.timeout_ms > 0 && *elapsed_ms >= options.timeout_ms)
            return end(WaitEnd::timed_out);
        if (!pause_ms(options.interval_ms))
            return end(WaitEnd::interrupted);
    }
}

void catch_interrupts()
{
    // The flags stay zero, so without SA_RESTART a blocking system call can return early with
    // EINTR. With SIGPIPE handled, writing to a closed pipe fails with EPIPE instead of killing
    // the process.
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // A closed terminal or pipe ends the command like Ctrl-C does, so that it
    // still stops a timed move and shuts the library down (its group with it).
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal_number, &action, nullptr);
}

bool interrupted()
{
    return interrupt_signal != 0;
}

// Sleeps towards a fixed end time, so early wake-ups do not shorten the pause. Zero or a negative
// time returns true at once, unless a signal has already come.
bool pause_ms(gint64 ms)
{
    const gint64 until = g_get_monotonic_time() + ms * 1000;
    for (;;) {
        if (interrupted())
            return false;
        const gint64 left = until - g_get_monotonic_time();
        if (left <= 0)
            return true;
        // At most 20 ms at a time: a signal that lands between the test above and nanosleep is
        // then noticed within one slice. 50 ms takes slices of about 20, 20 and 10. It also keeps
        // the nanoseconds below a full second, as timespec requires.
        const gint64 step = left < 20000 ? left : 20000;
        const struct timespec request = {0, static_cast<long>(step * 1000)};
        nanosleep(&request, nullptr);
    }
}

// Starts the move and returns without waiting for its end; wait_until_still() does that. relative
// selects one matching family of create, spaces, value and start calls, and the first that fails
// ends the chain with its error.
bool move_to(const Session &session, gint channel, bool relative, bool unitless, YXPTZFixed pan,
             YXPTZFixed tilt, YXPTZFixed zoom, YXPTZFixed speed, GError **error)
{
    const YXPTZMovementPanTiltSpace space =
        unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE;
    g_autoptr(YXPTZMovement) movement =
        relative ? yx_ptz_relative_movement_create(error) : yx_ptz_absolute_movement_create(error);
    if (!movement)
        return false;
    if (relative) {
        return yx_ptz_movement_handler_set_relative_spaces(space,
                                                           YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                           YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
               yx_ptz_relative_movement_set_pan_tilt_zoom(movement, pan, tilt, speed, zoom,
                                                          YX_PTZ_MOVEMENT_NO_VALUE, error) &&
               yx_ptz_movement_handler_relative_move(session.group(), channel, movement, 0, nullptr,
                                                     nullptr, error);
    }
    return yx_ptz_movement_handler_set_absolute_spaces(space,
                                                       YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                       YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
           yx_ptz_absolute_movement_set_pan_tilt_zoom(movement, pan, tilt, speed, zoom,
                                                      YX_PTZ_MOVEMENT_NO_VALUE, error) &&
           yx_ptz_movement_handler_absolute_move(session.group(), channel, movement, 0, nullptr,
                                                 nullptr, error);
}

bool move_continuously(const Session &session, gint channel, YXPTZFixed pan, YXPTZFixed tilt,
                       YXPTZFixed zoom, GError **error)
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_continuous_movement_create(error);
    if (!movement)
        return false;
    // The speed space is set before the speeds that are read in it, and the motion starts only if
    // both steps succeed.
    return yx_ptz_movement_handler_set_continuous_spaces(YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                         error) &&
           yx_ptz_continuous_movement_set_pan_tilt_zoom(movement, pan, tilt, zoom, 0, error) &&
           yx_ptz_movement_handler_continuous_start(session.group(), channel, movement, 0, nullptr,
                                                    nullptr, error);
}

} // namespace yxptz
