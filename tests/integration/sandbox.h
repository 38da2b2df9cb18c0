// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A private camera for one test: a temporary folder for the state file, the
// configuration, the trace and the package.conf, and an environment in which
// only what the test sets reaches the virtual camera.
#ifndef YXPTZ_INTEGRATION_SANDBOX_H
#define YXPTZ_INTEGRATION_SANDBOX_H

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

namespace sandbox
{

inline std::string read_file(const std::string &path)
{
    gchar *text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &text, &length, nullptr))
        return {};
    std::string out(text, length);
    g_free(text);
    return out;
}

inline void write_file(const std::string &path, const std::string &text)
{
    ASSERT_TRUE(
        g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr));
}

inline void remove_tree(const std::string &path)
{
    GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
    if (dir != nullptr) {
        while (const char *name = g_dir_read_name(dir)) {
            const std::string child = path + "/" + name;
            if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
                !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK))
                remove_tree(child);
            else
                g_unlink(child.c_str());
        }
        g_dir_close(dir);
    }
    g_rmdir(path.c_str());
}

// Polls `done` every few milliseconds for at most `seconds`.
inline bool eventually(const std::function<bool()> &done, double seconds = 5.0)
{
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(static_cast<long>(seconds * 1e6));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
}

// Runs `body` in a child process and gives its wait status. The child exits
// with 1 when a check in it failed, else 0.
inline int in_child(const std::function<void()> &body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
}

inline bool exited(int status, int code = 0)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// The names in a folder that begin with a dot.
inline std::vector<std::string> hidden_files(const std::string &dir)
{
    std::vector<std::string> out;
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    while (const char *name = d != nullptr ? g_dir_read_name(d) : nullptr) {
        if (name[0] == '.')
            out.emplace_back(name);
    }
    if (d != nullptr)
        g_dir_close(d);
    return out;
}

// Makes `dir` read-only for this process and its children: a read-only bind
// mount in a mount namespace of its own (and, for a user other than root, in
// a user namespace of its own, where it may mount).
inline bool make_read_only(const std::string &dir)
{
    if (geteuid() != 0) {
        const std::string uid = "0 " + std::to_string(geteuid()) + " 1";
        const std::string gid = "0 " + std::to_string(getegid()) + " 1";
        if (unshare(CLONE_NEWUSER) != 0 ||
            !g_file_set_contents("/proc/self/setgroups", "deny", -1, nullptr) ||
            !g_file_set_contents("/proc/self/uid_map", uid.c_str(), -1, nullptr) ||
            !g_file_set_contents("/proc/self/gid_map", gid.c_str(), -1, nullptr))
            return false;
    }
    return unshare(CLONE_NEWNS) == 0 &&
           mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// The exit status of a child that could not set up its test.
constexpr int SKIPPED = 77;

class Sandbox : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gchar *dir = g_dir_make_tmp("yxptz-camera-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        g_free(dir);
        for (const char *name :
             {"ZELMAR_SIM_CONFIG", "ZELMAR_SIM_TRACE", "ZELMAR_SIM_FAIL", "ZELMAR_SIM_TIME_SCALE",
              "ZELMAR_SIM_LOCK_TIMEOUT", "ZELMAR_SIM_CLOCK", "XDG_STATE_HOME"})
            g_unsetenv(name);
        g_setenv("ZELMAR_SIM_STATE", state_path().c_str(), TRUE);
    }

    void TearDown() override { remove_tree(dir_); }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string state_path() const { return path("camera.state"); }

    // Writes the virtual camera's configuration and points it there.
    void configure(const std::string &text)
    {
        write_file(path("camera.conf"), text);
        g_setenv("ZELMAR_SIM_CONFIG", path("camera.conf").c_str(), TRUE);
    }

    std::string dir_;
};

} // namespace sandbox

#endif
