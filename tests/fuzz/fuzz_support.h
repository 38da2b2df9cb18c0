// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Helpers shared by the fuzz targets: a check that stops the run with a
// message, and a private folder for the files a target writes.
#ifndef YXPTZ_FUZZ_SUPPORT_H
#define YXPTZ_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

// A broken property is a finding: print it and abort, which the fuzzing
// engine records as a crash and the replay as a failure.
#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz check failed: %s: ", #cond);                                \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz
{

inline std::string &work_dir_storage()
{
    static std::string dir;
    return dir;
}

inline void remove_work_dir()
{
    const std::string &dir = work_dir_storage();
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    while (const gchar *name = d != nullptr ? g_dir_read_name(d) : nullptr)
        g_unlink((dir + "/" + name).c_str());
    if (d != nullptr)
        g_dir_close(d);
    g_rmdir(dir.c_str());
}

// A folder of the process's own, made at the first call and removed at exit;
// in memory (/dev/shm) where there is one, so that the files cost no disk
// writes.
inline const std::string &work_dir()
{
    std::string &dir = work_dir_storage();
    if (dir.empty()) {
        const bool shm =
            g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) && g_access("/dev/shm", W_OK) == 0;
        g_autofree gchar *tmpl =
            g_build_filename(shm ? "/dev/shm" : g_get_tmp_dir(), "yxptz-fuzz-XXXXXX", nullptr);
        FUZZ_CHECK(g_mkdtemp(tmpl) != nullptr, "cannot make %s", tmpl);
        dir = tmpl;
        std::atexit(remove_work_dir);
    }
    return dir;
}

inline std::string path_of(const char *name)
{
    return work_dir() + "/" + name;
}

inline void write_file(const std::string &path, std::string_view contents)
{
    g_autoptr(GError) error = nullptr;
    FUZZ_CHECK(g_file_set_contents(path.c_str(), contents.data(),
                                   static_cast<gssize>(contents.size()), &error),
               "%s", error->message);
}

inline std::string read_file(const std::string &path)
{
    g_autofree gchar *data = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &data, &size, nullptr))
        return {};
    return std::string(data, size);
}

} // namespace fuzz

#endif
