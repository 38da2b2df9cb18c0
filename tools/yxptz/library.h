// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The library layer: the one place where the tools call libyxptz. The
// command's handlers, the demo and the view reach the camera only through
// a Session, which takes typed records (records.h) and hands typed records
// back; failures come as the library's GError.
#ifndef YXPTZ_TOOLS_LIBRARY_H
#define YXPTZ_TOOLS_LIBRARY_H

#include <string>
#include <vector>

#include "records.h"
#include "yxptz.h"

namespace yxptz
{

// The library started for one run: yx_ptz_create() and the application's
// user group. The destructor shuts down if stop() was not called. Every call
// below needs a started session.
class Session
{
  public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();

    bool start(GError **error);
    bool stop(GError **error);
    bool started() const { return started_; }
    // The name of the group: the APPNAME of the package.conf; empty when the
    // file names none.
    std::string group_name() const;

    // --- queries ----------------------------------------------------------
    // -1 on failure.
    gint channel_count(GError **error) const;
    // The library's names of the moves the channel supports
    // ("YX_PTZ_MOVE_ABS_PAN", …).
    bool capabilities(gint channel, std::vector<std::string> *names, GError **error) const;
    bool limits(gint channel, bool unitless, Limits *limits, GError **error) const;
    bool field_of_view(gint channel, FieldOfView *fov, GError **error) const;
    // Pan and tilt in degrees or unit-less, zoom unit-less or native.
    bool status(gint channel, bool unitless, bool native_zoom, Status *status,
                GError **error) const;
    bool moving(gint channel, bool *moving, GError **error) const;
    bool presets(gint channel, std::vector<PresetEntry> *presets, GError **error) const;

    // --- moves ------------------------------------------------------------
    bool move_absolute(gint channel, const Move &move, GError **error) const;
    bool move_relative(gint channel, const Move &move, GError **error) const;
    bool move_continuous(gint channel, const Speeds &speeds, GError **error) const;
    bool stop_continuous(gint channel, bool pan_tilt, bool zoom, GError **error) const;
    // Speeds unit-less, 0 to 1; 0 is the camera's own speed.
    bool go_home(gint channel, YXPTZFixed speed, GError **error) const;
    bool go_to_preset(gint channel, const PresetRef &preset, YXPTZFixed speed,
                      GError **error) const;

    // --- presets and the control queue ------------------------------------
    bool add_preset(gint channel, const std::string &name, gint32 *number, GError **error) const;
    // Stores the current position in an existing preset.
    bool set_preset(gint channel, const PresetRef &preset, GError **error) const;
    bool remove_preset(gint channel, const PresetRef &preset, GError **error) const;
    bool queue_request(gint channel, YXPTZControlQueueRequest request, QueuePlace *place,
                       GError **error) const;

  private:
    bool started_ = false;
    YXPTZControlQueueGroup *group_ = nullptr;
};

// The library's calls behind Session::start() and Session::stop(), for the
// demo's narration.
inline constexpr const char *START_CALL = "yx_ptz_create";
inline constexpr const char *STOP_CALL = "yx_ptz_destroy";

// The group that holds control of a channel, as the message of a refused
// request names it. This reads message text, and works only with the
// wording of the virtual camera (platform/zelmar): "… controlled by user
// group “NAME”; …". Empty when the message names none.
std::string holder_named_in(const GError *error);

} // namespace yxptz

#endif
