#include "view.h"

#include <csignal>
#include <cstdio>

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

// Reports a failure on stderr and frees its error; returns the exit status.
int fail(const char *what, GError **error)
{
    const GError *e = *error;
    std::fprintf(stderr, "yxptz: view: %s: %s", what,
                 e && e->message ? e->message : "failed without a message");
    if (e && e->domain != G_IO_ERROR)
        std::fprintf(stderr, " (%s code %d)", g_quark_to_string(e->domain), e->code);
    std::fputc('\n', stderr);
    g_clear_error(error);
    return 1;
}

} // namespace

int run(const ViewOptions &options)
{
    // A page that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    Camera camera;
    GError *error = nullptr;
    if (!camera.start(options.channel, &error))
        return fail("start-up", &error);

    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    int status = 0;
    {
        Server server(&camera);
        if (!server.listen(options.bind, options.port, &error)) {
            status = fail("cannot listen", &error);
        } else {
            std::printf("%s\n", server.url().c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "yxptz: view of channel %d; Ctrl-C ends it\n", options.channel);
            const guint sources[] = {g_unix_signal_add(SIGINT, on_signal, loop),
                                     g_unix_signal_add(SIGTERM, on_signal, loop),
                                     g_unix_signal_add(SIGHUP, on_signal, loop)};
            g_main_loop_run(loop);
            for (const guint source : sources)
                g_source_remove(source);
        }
        server.close();
    }
    g_main_loop_unref(loop);

    if (!camera.stop(&error) && status == 0)
        status = fail("shut-down", &error);
    g_clear_error(&error);
    return status;
}

} // namespace yxptz::view
