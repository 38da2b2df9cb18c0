// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view: the command's handler. The view is a program of its own,
// yxptz-view (view_main.cpp), so that the other commands load none of its
// server's libraries: the handler finds it, hands it the options it has read
// and checked, and becomes it (same process, same standard streams), so the
// exit status and the signals are the view's.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands.h"
#include "interrupt.h"

namespace yxptz
{
namespace
{

// The view's program: installed in libexec/yxptz/ (YXPTZ_VIEW_FROM_BINDIR from
// the command's folder), in a build tree beside the command; the first file
// there is it (should it not run, execv says why). Empty when neither is
// there; *looked_in names the places.
std::string find_view_program(std::string *looked_in)
{
    g_autofree gchar *exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe) {
        *looked_in = "it beside /proc/self/exe, which cannot be read";
        return {};
    }
    g_autofree gchar *bindir = g_path_get_dirname(exe);
    for (const char *relative : {YXPTZ_VIEW_FROM_BINDIR, "yxptz-view"}) {
        g_autofree gchar *joined = g_build_filename(bindir, relative, nullptr);
        g_autofree gchar *path = g_canonicalize_filename(joined, nullptr);
        if (g_file_test(path, G_FILE_TEST_IS_REGULAR))
            return path;
        *looked_in += looked_in->empty() ? path : std::string(" and ") + path;
    }
    return {};
}

} // namespace

// The view's row has no session of the command's: the view starts the
// library itself, under the package.conf that run_command() chose for it
// (YX_PACKAGE_CONF, which the view inherits).
int serve_view(Session &, const Command &command, Output &)
{
    std::string looked_in;
    const std::string program = find_view_program(&looked_in);
    if (program.empty()) {
        std::fprintf(stderr, "yxptz: view: the view's program is missing (looked for %s)\n",
                     looked_in.c_str());
        return EXIT_FAILED;
    }
    const std::vector<std::string> words = {
        program,
        "--bind",
        command.bind,
        "--port",
        std::to_string(command.port),
        "--channel",
        std::to_string(command.channel),
        "--request-timeout-ms",
        std::to_string(command.request_timeout_ms),
        "--idle-timeout-ms",
        std::to_string(command.idle_timeout_ms),
        "--max-connections",
        std::to_string(command.max_connections),
    };
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    // An interrupt that came before the hand-over ends the command here; one
    // that comes during it stays pending, blocked, until the view has its
    // own handlers (it unblocks them), so none is lost or kills it early.
    const sigset_t interrupts = interrupt_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &interrupts, &before);
    if (interrupted()) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return EXIT_INTERRUPTED;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    execv(program.c_str(), argv.data());
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "yxptz: view: cannot start %s: %s\n", program.c_str(),
                 std::strerror(error));
    return EXIT_FAILED;
}

} // namespace yxptz
