// What the commands and the demo share: the library session, positions,
// moves and the wait for the camera to stop.
#ifndef YXPTZ_CLI_OPS_H
#define YXPTZ_CLI_OPS_H

#include <string>
#include <vector>

#include "render.h"
#include "yxptz.h"

namespace yxptz
{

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

// The position of a channel (pan and tilt in degrees or unit-less, zoom
// unit-less or native).
bool read_position(gint channel, bool unitless, bool native_zoom, Position *out, GError **error);

// What info shows of a channel, pan and tilt limits in degrees or unit-less;
// on a failure *operation names the call that failed.
bool channel_info(gint channel, bool unitless, ChannelInfo *info, std::string *operation,
                  GError **error);

// The presets of a channel; false when the query failed (error may be NULL,
// and then a failure reads as an empty list).
bool query_presets(const Session &session, gint channel, std::vector<PresetEntry> *presets,
                   GError **error);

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

// Absolute or relative move of pan, tilt and zoom (NO_VALUE leaves one out)
// at speed; pan and tilt in degrees or unit-less.
bool move_to(const Session &session, gint channel, bool relative, bool unitless, YXPTZFixed pan,
             YXPTZFixed tilt, YXPTZFixed zoom, YXPTZFixed speed, GError **error);

// Continuous move at the given speeds; 0 or NO_VALUE leaves one out.
bool move_continuously(const Session &session, gint channel, YXPTZFixed pan, YXPTZFixed tilt,
                       YXPTZFixed zoom, GError **error);

} // namespace yxptz

#endif
