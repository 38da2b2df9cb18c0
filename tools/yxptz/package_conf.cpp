// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "package_conf.h"

#include <initializer_list>

#include <glib.h>

namespace yxptz
{
namespace
{

// Selects a configuration file by setting YX_PACKAGE_CONF to the first candidate that is a regular
// file; when none is, the variable stays as it was.
bool use_if_there(const gchar *dir, const char *name)
{
    g_autofree gchar *path = g_build_filename(dir, name, nullptr);
    if (!g_file_test(path, G_FILE_TEST_IS_REGULAR))
        return false;
    g_setenv("YX_PACKAGE_CONF", path, TRUE);
    return true;
}

} // namespace

void choose_package_conf(const char *name)
{
    const gchar *set = g_getenv("YX_PACKAGE_CONF");
    // An empty value counts as unset and goes on to the search below.
    if (set && *set) {
        g_autofree gchar *base = g_path_get_basename(set);
        g_autofree gchar *dir = g_path_get_dirname(set);
        if (g_strcmp0(base, "package.conf") == 0 && g_strcmp0(name, "package.conf") != 0)
            use_if_there(dir, name);
        return;
    }
    g_autofree gchar *exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe)
        return;
    g_autofree gchar *bindir = g_path_get_dirname(exe);
    g_autofree gchar *datadir = g_build_filename(bindir, YXPTZ_DATA_FROM_BINDIR, nullptr);
    // Both names are tried in one folder before the next, so a package.conf in the data folder
    // wins over a file called name beside the binary.
    for (const gchar *dir : {datadir, bindir}) {
        if (use_if_there(dir, name) || use_if_there(dir, "package.conf"))
            return;
    }
}

} // namespace yxptz
