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

// Serves until a signal; returns the exit status.
int serve(Camera *camera, const ViewOptions &options)
{
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    g_autoptr(GError) error = nullptr;
    // Before the URL: the signals' watch opens a descriptor of its own, which
    // is there from the start.
    const guint sources[] = {g_unix_signal_add(SIGINT, on_signal, loop),
                             g_unix_signal_add(SIGTERM, on_signal, loop),
                             g_unix_signal_add(SIGHUP, on_signal, loop)};
    Server server(camera, options.limits);
    const bool listening = server.listen(options.bind, options.port, &error);
    if (listening) {
        std::printf("%s\n", server.url().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "yxptz: view of channel %d; Ctrl-C ends it\n", options.channel);
        g_main_loop_run(loop);
    }
    for (const guint source : sources)
        g_source_remove(source);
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
    const int status = serve(&camera, options);
    if (!camera.stop(&error) && status == 0)
        return fail("shut-down", error);
    return status;
}

} // namespace yxptz::view
