// What the subcommands and the demo share: the library session, error
// reports, positions and the wait for the camera to stop.
#ifndef YXPTZ_CLI_OPS_H
#define YXPTZ_CLI_OPS_H

#include <memory>
#include <string>

#include "yxptz.h"

namespace yxptz
{

// Exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1; // a library or service error
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// Owns a GError until it is reported.
struct ErrorDeleter {
    void operator()(GError *error) const noexcept { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

// Prints a failed library call: its message and code on stderr and, with
// --json, an error object on stdout. error may be NULL (the service failed
// without a message). Returns EXIT_FAILED.
int report_failure(bool json, const std::string &operation, GError *error);

// The same for a failure of the command's own (a wait that timed out).
int report_message(bool json, const std::string &operation, const std::string &message,
                   int status = EXIT_FAILED);

// The library started for one command: yx_ptz_create() and the
// application's group; the destructor shuts down if stop() was not called.
class Session
{
  public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();

    bool start(GError **error);
    bool stop(GError **error);
    YXPTZControlQueueGroup *group() const { return group_; }

  private:
    bool started_ = false;
    YXPTZControlQueueGroup *group_ = nullptr;
};

// A position as the status query gives it.
struct Position {
    YXPTZFixed pan = 0;
    YXPTZFixed tilt = 0;
    YXPTZFixed zoom = 0;
};

bool read_position(gint channel, bool unitless, bool native_zoom, Position *out, GError **error);

// Where a wait is heading, in degrees and unit-less zoom; NO_VALUE where
// unknown.
struct Target {
    YXPTZFixed pan = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed tilt = YX_PTZ_MOVEMENT_NO_VALUE;
    YXPTZFixed zoom = YX_PTZ_MOVEMENT_NO_VALUE;
};

// Milliseconds as seconds: 1500 is "1.5", 20 is "0.02".
std::string format_seconds(gint64 ms);

// "pan 12.5 -> 45  tilt 0  zoom 0.25" (degrees, unit-less zoom).
std::string describe_position(const Position &position, const Target *target = nullptr);

enum class WaitEnd { stopped, timed_out, interrupted, failed };

struct WaitOptions {
    gint64 timeout_ms = 60000; // 0: no limit
    gint64 interval_ms = 200;
    bool show = true;          // print the progress (in place on a terminal)
    gint64 plain_every_ms = 0; // off a terminal: at most one line this often
    const Target *target = nullptr;
    const char *prefix = "";
};

// Polls until the channel stops. *final is the last position read (degrees,
// unit-less zoom). failed sets *error.
WaitEnd wait_until_still(gint channel, const WaitOptions &options, Position *final,
                         gint64 *elapsed_ms, GError **error);

// SIGINT and SIGTERM end waits and pauses instead of the process, so that
// the library is still shut down.
void catch_interrupts();
bool interrupted();
// Sleeps; false when interrupted.
bool pause_ms(gint64 ms);

// A movement record, destroyed with its owner.
class Movement
{
  public:
    enum Kind { absolute, relative, continuous };
    explicit Movement(Kind kind);
    Movement(const Movement &) = delete;
    Movement &operator=(const Movement &) = delete;
    ~Movement();
    YXPTZMovement *get() const { return record_; }

  private:
    YXPTZMovement *record_ = nullptr;
};

// Absolute or relative move of pan, tilt and zoom (NO_VALUE leaves one out)
// at speed; pan and tilt in degrees or unit-less.
bool move_to(const Session &session, gint channel, bool relative, bool unitless, YXPTZFixed pan,
             YXPTZFixed tilt, YXPTZFixed zoom, YXPTZFixed speed, GError **error);

// Continuous move at the given speeds; 0 or NO_VALUE leaves one out.
bool move_continuously(const Session &session, gint channel, YXPTZFixed pan, YXPTZFixed tilt,
                       YXPTZFixed zoom, GError **error);

} // namespace yxptz

#endif
