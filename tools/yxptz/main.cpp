// yxptz: steers pan, tilt and zoom from the command line through libyxptz.

#include <clocale>
#include <cstdio>

#include <glib.h>

#include "args.h"
#include "commands.h"
#include "ops.h"

namespace
{

// The package library reads the package.conf that YX_PACKAGE_CONF names, else
// the one beside the running program. Installed, yxptz keeps its package.conf
// in the data folder instead, found relative to the binary so that a moved
// prefix still works; a build tree keeps it beside the binary.
void find_package_conf()
{
    const gchar *set = g_getenv("YX_PACKAGE_CONF");
    if (set && *set)
        return;
    g_autofree gchar *exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe)
        return;
    g_autofree gchar *dir = g_path_get_dirname(exe);
    for (const char *relative : {YXPTZ_PACKAGE_CONF_FROM_BINDIR, "package.conf"}) {
        g_autofree gchar *path = g_build_filename(dir, relative, nullptr);
        if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
            g_setenv("YX_PACKAGE_CONF", path, TRUE);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Progress lines reach a pipe as they happen, not when the command ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    find_package_conf();
    yxptz::Command command;
    std::string text;
    switch (yxptz::parse_command_line(argc, argv, &command, &text)) {
    case yxptz::ParseResult::help:
        std::fputs(text.c_str(), stdout);
        return yxptz::EXIT_OK;
    case yxptz::ParseResult::usage_error:
        std::fprintf(stderr, "yxptz: %s\n", text.c_str());
        return yxptz::EXIT_USAGE;
    case yxptz::ParseResult::run:
        break;
    }
    const int status = yxptz::run_command(command);
    // Output that could not be written is a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "yxptz: cannot write the output\n");
        return status != yxptz::EXIT_OK ? status : yxptz::EXIT_FAILED;
    }
    return status;
}
