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
    Server server(camera, options.limits);
    if (!server.listen(options.bind, options.port, &error))
        return fail("cannot listen", error);
    std::printf("%s\n", server.url().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "yxptz: view of channel %d; Ctrl-C ends it\n", options.channel);
    const guint sources[] = {g_unix_signal_add(SIGINT, on_signal, loop),
                             g_unix_signal_add(SIGTERM, on_signal, loop),
                             g_unix_signal_add(SIGHUP, on_signal, loop)};
    g_main_loop_run(loop);
    for (const guint source : sources)
        g_source_remove(source);
    server.close();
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
