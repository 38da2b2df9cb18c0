// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "view.h"

#include <csignal>
#include <cstdio>

#include <gio/gio.h>
#include <glib-unix.h>

#include "camera.h"
#include "server.h"

namespace yxptz::view
{
namespace
{

gboolean on_signal(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop *>(loop));
    return G_SOURCE_CONTINUE;
}

// Reports a failure on stderr; returns the exit status.
int fail(const char *what, const GError *error)
{
    std::fprintf(stderr, "yxptz: view: %s: %s", what,
                 error && error->message ? error->message : "failed without a message");
    if (error && error->domain != G_IO_ERROR)
        std::fprintf(stderr, " (%s code %d)", g_quark_to_string(error->domain), error->code);
    std::fputc('\n', stderr);
    return 1;
}

// SIGINT, SIGTERM and SIGHUP end the main loop for as long as this lives:
// through the shut-down too, since the last watch of a signal gone gives it
// back its default action, which would end the view before the camera stops.
class SignalWatch
{
  public:
    explicit SignalWatch(GMainLoop *loop)
        : sources_{g_unix_signal_add(SIGINT, on_signal, loop),
                   g_unix_signal_add(SIGTERM, on_signal, loop),
                   g_unix_signal_add(SIGHUP, on_signal, loop)}
    {
    }
    SignalWatch(const SignalWatch &) = delete;
    SignalWatch &operator=(const SignalWatch &) = delete;
    ~SignalWatch()
    {
        for (const guint source : sources_)
            g_source_remove(source);
    }

  private:
    guint sources_[3];
};

// Serves until a signal ends loop; returns the exit status.
int serve(Camera *camera, const ViewOptions &options, GMainLoop *loop)
{
    g_autoptr(GError) error = nullptr;
    Server server(camera, options.limits);
    const bool listening = server.listen(options.bind, options.port, &error);
    if (listening) {
        std::printf("%s\n", server.url().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "yxptz: view of channel %d; Ctrl-C ends it\n", options.channel);
        g_main_loop_run(loop);
    }
    server.close();
    if (!listening)
        return fail("cannot listen", error);
    return 0;
}

} // namespace

int run(const ViewOptions &options)
{
    // A page that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    Camera camera;
    g_autoptr(GError) error = nullptr;
    if (!camera.start(options.channel, &error))
        return fail("start-up", error);
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    // Before the URL: the signals' watch opens a descriptor of its own, which
    // is there from the start.
    const SignalWatch signals(loop);
    const int status = serve(&camera, options, loop);
    if (!camera.stop(&error) && status == 0)
        return fail("shut-down", error);
    return status;
}

} // namespace yxptz::view
