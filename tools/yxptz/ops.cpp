#include "ops.h"

#include <csignal>
#include <cstdio>
#include <ctime>

#include <unistd.h>

#include "decimal.h"
#include "json.h"

namespace yxptz
{
namespace
{

volatile std::sig_atomic_t interrupt_signal = 0;

void on_interrupt(int signal_number)
{
    interrupt_signal = signal_number;
}

std::string show_value(YXPTZFixed value, int decimals, YXPTZFixed target)
{
    std::string text = format_fixed(value, decimals);
    if (target != YX_PTZ_MOVEMENT_NO_VALUE)
        text += " -> " + format_fixed(target, decimals);
    return text;
}

} // namespace

int report_failure(bool json, const std::string &operation, GError *error)
{
    if (error) {
        std::fprintf(stderr, "yxptz: %s: %s (%s code %d)\n", operation.c_str(), error->message,
                     g_quark_to_string(error->domain), error->code);
    } else {
        std::fprintf(stderr, "yxptz: %s failed; the service gave no message\n", operation.c_str());
    }
    if (json) {
        Json out;
        out.begin_object().begin_object("error").string("operation", operation);
        if (error) {
            out.string("domain", g_quark_to_string(error->domain))
                .integer("code", error->code)
                .string("message", error->message);
        } else {
            out.null("domain").null("code").null("message");
        }
        out.end_object().end_object();
        std::printf("%s\n", out.text().c_str());
    }
    return EXIT_FAILED;
}

int report_message(bool json, const std::string &operation, const std::string &message, int status)
{
    std::fprintf(stderr, "yxptz: %s: %s\n", operation.c_str(), message.c_str());
    if (json) {
        Json out;
        out.begin_object()
            .begin_object("error")
            .string("operation", operation)
            .null("domain")
            .null("code")
            .string("message", message)
            .end_object()
            .end_object();
        std::printf("%s\n", out.text().c_str());
    }
    return status;
}

Session::~Session()
{
    if (started_)
        yx_ptz_destroy(nullptr);
}

bool Session::start(GError **error)
{
    if (!yx_ptz_create(error))
        return false;
    started_ = true;
    group_ = yx_ptz_control_queue_get_app_group_instance(error);
    return group_ != nullptr;
}

bool Session::stop(GError **error)
{
    if (!started_)
        return true;
    started_ = false;
    group_ = nullptr;
    return yx_ptz_destroy(error);
}

bool read_position(gint channel, bool unitless, bool native_zoom, Position *out, GError **error)
{
    YXPTZStatus *status = nullptr;
    if (!yx_ptz_movement_handler_get_ptz_status(
            channel, unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
            native_zoom ? YX_PTZ_MOVEMENT_ZOOM_NATIVE : YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status,
            error))
        return false;
    out->pan = status->pan;
    out->tilt = status->tilt;
    out->zoom = status->zoom;
    g_free(status);
    return true;
}

std::string format_seconds(gint64 ms)
{
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 == 0)
        return text;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms % 1000));
    text += fraction;
    while (text.back() == '0')
        text.pop_back();
    return text;
}

std::string describe_position(const Position &position, const Target *target)
{
    const Target none;
    const Target &to = target ? *target : none;
    return "pan " + show_value(position.pan, 2, to.pan) + "  tilt " +
           show_value(position.tilt, 2, to.tilt) + "  zoom " +
           show_value(position.zoom, 3, to.zoom);
}

WaitEnd wait_until_still(gint channel, const WaitOptions &options, Position *final,
                         gint64 *elapsed_ms, GError **error)
{
    const gint64 start = g_get_monotonic_time();
    const bool in_place = options.show && isatty(STDOUT_FILENO);
    std::string last;
    gint64 last_plain = G_MININT64 / 2;
    auto end = [&](WaitEnd how) {
        if (in_place)
            std::fputc('\n', stdout);
        std::fflush(stdout);
        return how;
    };

    for (;;) {
        gboolean moving = FALSE;
        if (!yx_ptz_movement_handler_is_ptz_moving(channel, &moving, error))
            return end(WaitEnd::failed);
        if (!read_position(channel, false, false, final, error))
            return end(WaitEnd::failed);
        *elapsed_ms = (g_get_monotonic_time() - start) / 1000;

        if (options.show) {
            const std::string line = options.prefix + describe_position(*final, options.target) +
                                     (moving ? "  moving" : "  stopped");
            if (in_place) {
                std::printf("\r\033[K%s", line.c_str());
                std::fflush(stdout);
                last = line;
            } else if (line != last &&
                       (!moving || *elapsed_ms - last_plain >= options.plain_every_ms)) {
                std::printf("%s\n", line.c_str());
                last = line;
                last_plain = *elapsed_ms;
            }
        }
        if (!moving)
            return end(WaitEnd::stopped);
        if (options.timeout_ms > 0 && *elapsed_ms >= options.timeout_ms)
            return end(WaitEnd::timed_out);
        if (!pause_ms(options.interval_ms))
            return end(WaitEnd::interrupted);
    }
}

void catch_interrupts()
{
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

bool pause_ms(gint64 ms)
{
    const gint64 until = g_get_monotonic_time() + ms * 1000;
    for (;;) {
        if (interrupted())
            return false;
        const gint64 left = until - g_get_monotonic_time();
        if (left <= 0)
            return true;
        const gint64 step = left < 20000 ? left : 20000;
        const struct timespec request = {0, static_cast<long>(step * 1000)};
        nanosleep(&request, nullptr);
    }
}

Movement::Movement(Kind kind)
{
    switch (kind) {
    case absolute:
        record_ = yx_ptz_absolute_movement_create(nullptr);
        break;
    case relative:
        record_ = yx_ptz_relative_movement_create(nullptr);
        break;
    case continuous:
        record_ = yx_ptz_continuous_movement_create(nullptr);
        break;
    }
}

Movement::~Movement()
{
    // Any of the three destroys frees any record.
    if (record_)
        yx_ptz_absolute_movement_destroy(record_, nullptr);
}

bool move_to(const Session &session, gint channel, bool relative, bool unitless, YXPTZFixed pan,
             YXPTZFixed tilt, YXPTZFixed zoom, YXPTZFixed speed, GError **error)
{
    const YXPTZMovementPanTiltSpace space =
        unitless ? YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS : YX_PTZ_MOVEMENT_PAN_TILT_DEGREE;
    const Movement movement(relative ? Movement::relative : Movement::absolute);
    if (relative) {
        return yx_ptz_movement_handler_set_relative_spaces(space,
                                                           YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                           YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
               yx_ptz_relative_movement_set_pan_tilt_zoom(movement.get(), pan, tilt, speed, zoom,
                                                          YX_PTZ_MOVEMENT_NO_VALUE, error) &&
               yx_ptz_movement_handler_relative_move(session.group(), channel, movement.get(), 0,
                                                     nullptr, nullptr, error);
    }
    return yx_ptz_movement_handler_set_absolute_spaces(space,
                                                       YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                       YX_PTZ_MOVEMENT_ZOOM_UNITLESS, error) &&
           yx_ptz_absolute_movement_set_pan_tilt_zoom(movement.get(), pan, tilt, speed, zoom,
                                                      YX_PTZ_MOVEMENT_NO_VALUE, error) &&
           yx_ptz_movement_handler_absolute_move(session.group(), channel, movement.get(), 0,
                                                 nullptr, nullptr, error);
}

bool move_continuously(const Session &session, gint channel, YXPTZFixed pan, YXPTZFixed tilt,
                       YXPTZFixed zoom, GError **error)
{
    const Movement movement(Movement::continuous);
    return yx_ptz_movement_handler_set_continuous_spaces(YX_PTZ_MOVEMENT_PAN_TILT_SPEED_UNITLESS,
                                                         error) &&
           yx_ptz_continuous_movement_set_pan_tilt_zoom(movement.get(), pan, tilt, zoom, 0,
                                                        error) &&
           yx_ptz_movement_handler_continuous_start(session.group(), channel, movement.get(), 0,
                                                    nullptr, nullptr, error);
}

} // namespace yxptz
