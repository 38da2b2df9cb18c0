// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz-view: the view as a program of its own, which `yxptz view` becomes
// once it has read and checked the command line (serve_view.cpp). It takes
// the values as `yxptz view` hands them over, one option each, in the units
// the view keeps them in:
//
//   yxptz-view --bind ADDR --port N --channel N --request-timeout-ms MS
//              --idle-timeout-ms MS --max-connections N
#include <clocale>
#include <csignal>
#include <cstdio>
#include <limits>

#include <glib.h>

#include "interrupt.h"
#include "records.h"
#include "text.h"
#include "view.h"

namespace
{

// The value of an option that must fit a guint; false when it does not.
bool to_guint(gint64 value, guint *out)
{
    if (value < 0 || value > std::numeric_limits<guint>::max())
        return false;
    *out = static_cast<guint>(value);
    return true;
}

// The options as `yxptz view` hands them over; false, with the reason in
// *error, when they are not that.
bool read_options(int argc, char **argv, yxptz::view::ViewOptions *options, GError **error)
{
    g_autofree gchar *bind = nullptr;
    gint64 port = -1;
    gint channel = 0;
    gint64 request_timeout_ms = -1;
    gint64 idle_timeout_ms = -1;
    gint64 max_connections = -1;
    const GOptionEntry entries[] = {
        {"bind", 0, 0, G_OPTION_ARG_STRING, &bind, nullptr, nullptr},
        {"port", 0, 0, G_OPTION_ARG_INT64, &port, nullptr, nullptr},
        {"channel", 0, 0, G_OPTION_ARG_INT, &channel, nullptr, nullptr},
        {"request-timeout-ms", 0, 0, G_OPTION_ARG_INT64, &request_timeout_ms, nullptr, nullptr},
        {"idle-timeout-ms", 0, 0, G_OPTION_ARG_INT64, &idle_timeout_ms, nullptr, nullptr},
        {"max-connections", 0, 0, G_OPTION_ARG_INT64, &max_connections, nullptr, nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_add_main_entries(context, entries, nullptr);
    if (!g_option_context_parse(context, &argc, &argv, error))
        return false;
    if (argc != 1 || !bind || channel < 1 || !to_guint(port, &options->port) ||
        !to_guint(request_timeout_ms, &options->limits.request_timeout_ms) ||
        !to_guint(idle_timeout_ms, &options->limits.idle_timeout_ms) ||
        !to_guint(max_connections, &options->limits.max_connections)) {
        g_set_error_literal(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED,
                            "the options of yxptz view are all needed, with values in range");
        return false;
    }
    options->bind = bind;
    options->channel = channel;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // yxptz view hands over with the interrupts blocked: with the command's
    // handlers in place again, one that came meanwhile is taken as the
    // command takes it.
    yxptz::catch_interrupts();
    const sigset_t interrupts = yxptz::interrupt_set();
    sigprocmask(SIG_UNBLOCK, &interrupts, nullptr);

    yxptz::view::ViewOptions options;
    g_autoptr(GError) error = nullptr;
    if (!read_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "yxptz-view: %s (it is started by 'yxptz view')\n", error->message);
        return yxptz::EXIT_USAGE;
    }
    // The view's camera calls run one after another on its worker thread: the
    // virtual camera gives up waiting for a lock another process holds after
    // 0.3 s, not 5 s, so that the requests behind a call that waits are not
    // held for seconds.
    g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", "0.3", FALSE);
    return yxptz::written(yxptz::view::run(options));
}
