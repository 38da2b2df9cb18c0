// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view becomes the view's own program, yxptz-view: what of the command
// must survive that step (its interrupts, its exit status, its place in an
// installed prefix) and what the program refuses.
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "view_program_command.h"

namespace
{

constexpr gint64 SECOND = G_USEC_PER_SEC;

// A program started with its standard output on `out_fd` (or a pipe when
// -1) and its standard error on a pipe; killed at the end of the test.
class Child
{
  public:
    Child(std::vector<std::string> args, gchar **env, int out_fd = -1)
    {
        std::vector<gchar *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const GSpawnChildSetupFunc end_with_parent = [](gpointer) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        };
        g_autoptr(GError) error = nullptr;
        started_ = g_spawn_async_with_pipes_and_fds(
            nullptr, argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, end_with_parent, nullptr, -1,
            out_fd, -1, nullptr, nullptr, 0, &pid_, nullptr, out_fd < 0 ? &out_ : nullptr, &err_,
            &error);
        EXPECT_TRUE(started_) << error->message;
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {out_, err_})
            if (fd >= 0)
                close(fd);
    }

    GPid pid() const { return pid_; }

    // Reads standard output (or error) until it holds `until` or ends, for
    // up to 30 s; returns what was read.
    std::string read_until(bool from_err, const std::string &until)
    {
        std::string &text = from_err ? err_text_ : out_text_;
        const int fd = from_err ? err_ : out_;
        const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
        while (fd >= 0 && text.find(until) == std::string::npos) {
            struct pollfd ready = {fd, POLLIN, 0};
            const gint64 left = deadline - g_get_monotonic_time();
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left / 1000)) <= 0)
                break;
            char chunk[4096];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }

    // The raw wait status once it has ended, within 30 s; -1 when it has not.
    int wait_end()
    {
        const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (g_get_monotonic_time() > deadline)
                return -1;
            g_usleep(2000);
        }
        pid_ = -1;
        return status;
    }

  private:
    bool started_ = false;
    GPid pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_text_;
    std::string err_text_;
};

void remove_tree(const std::string &path)
{
    GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
    while (const gchar *name = dir ? g_dir_read_name(dir) : nullptr) {
        const std::string child = path + "/" + name;
        if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
            !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK))
            remove_tree(child);
        else
            g_unlink(child.c_str());
    }
    if (dir)
        g_dir_close(dir);
    g_rmdir(path.c_str());
}

// Waits until the view on `port` answers GET /api/state, which it does
// once its main loop runs, with its own signal handlers in place.
bool serving(guint port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request =
        "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nConnection: close\r\n\r\n";
    std::string answer;
    if (fd >= 0 &&
        connect(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        struct pollfd ready = {fd, POLLIN, 0};
        char chunk[64];
        while (answer.size() < 12 && poll(&ready, 1, 30000) > 0) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            answer.append(chunk, static_cast<size_t>(n));
        }
    }
    if (fd >= 0)
        close(fd);
    return g_str_has_prefix(answer.c_str(), "HTTP/1.1 200");
}

// The port of the view's address, or 0.
guint port_of(const std::string &url)
{
    const auto colon = url.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<guint>(std::stoul(url.substr(colon + 1)));
}

// A port that was free a moment ago.
guint free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    guint port = 0;
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<struct sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

class ViewProgram : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_autofree gchar *dir = g_dir_make_tmp("yxptz-view-program-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        env_ = g_get_environ();
        env_ = g_environ_setenv(env_, "ZELMAR_SIM_STATE", (dir_ + "/camera.state").c_str(), TRUE);
        for (const char *name : {"YX_PACKAGE_CONF", "ZELMAR_SIM_CONFIG", "ZELMAR_SIM_FAIL"})
            env_ = g_environ_unsetenv(env_, name);
    }
    void TearDown() override
    {
        g_strfreev(env_);
        remove_tree(dir_);
    }

    std::vector<std::string> command(std::vector<std::string> args) const
    {
        std::vector<std::string> argv = {YXPTZ_COMMAND};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    std::string dir_;
    gchar **env_ = nullptr;
};

// /proc/PID/exe names the view's program: the command has become it.
bool became_view(GPid pid)
{
    g_autofree gchar *exe =
        g_file_read_link(("/proc/" + std::to_string(pid) + "/exe").c_str(), nullptr);
    return exe && g_str_has_suffix(exe, "/yxptz-view");
}

// An interrupt that reaches the view while it is still loading its
// libraries is taken as the command takes one (exit status 130 within half a
// second), or by the view itself (0): it never kills the view outright.
TEST_F(ViewProgram, AnInterruptDuringTheHandOverEndsItLikeTheCommand)
{
    if (YXPTZ_CROSS)
        GTEST_SKIP() << "under an emulator /proc/PID/exe names the emulator";
    for (int round = 0; round < 5; ++round) {
        Child view(command({"view", "--port", "0"}), env_);
        const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
        while (!became_view(view.pid()) && g_get_monotonic_time() < deadline)
            g_usleep(50);
        ASSERT_TRUE(became_view(view.pid())) << "yxptz view did not become yxptz-view";
        kill(view.pid(), SIGTERM);
        const int status = view.wait_end();
        ASSERT_TRUE(WIFEXITED(status))
            << "round " << round << ": ended by signal " << WTERMSIG(status);
        EXPECT_TRUE(WEXITSTATUS(status) == 130 || WEXITSTATUS(status) == 0)
            << "round " << round << ": exit status " << WEXITSTATUS(status);
    }
}

// The view's program is found from the command's own place in an installed
// prefix that has moved, and its absence is named.
TEST_F(ViewProgram, TheInstalledCommandFindsItsViewInAMovedPrefix)
{
    if (YXPTZ_CROSS)
        GTEST_SKIP() << "the kernel cannot start the target's installed view";
    const std::string first = dir_ + "/first";
    const std::string moved = dir_ + "/moved";
    const gchar *install[] = {YXPTZ_CMAKE, "--install",   YXPTZ_BUILD_DIR,
                              "--prefix",  first.c_str(), nullptr};
    gint install_status = -1;
    ASSERT_TRUE(g_spawn_sync(
        nullptr, const_cast<gchar **>(install), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
        nullptr, nullptr, nullptr, &install_status, nullptr));
    ASSERT_TRUE(g_spawn_check_wait_status(install_status, nullptr));
    ASSERT_EQ(g_rename(first.c_str(), moved.c_str()), 0);
    const std::string yxptz = moved + "/" YXPTZ_BINDIR "/yxptz";
    {
        Child view({yxptz, "view", "--port", "0"}, env_);
        const std::string out = view.read_until(false, "\n");
        ASSERT_TRUE(g_str_has_prefix(out.c_str(), "http://127.0.0.1:")) << out;
        ASSERT_TRUE(serving(port_of(out.substr(0, out.size() - 2))));
        kill(view.pid(), SIGTERM);
        const int status = view.wait_end();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_EQ(g_unlink((moved + "/" YXPTZ_LIBEXECDIR "/yxptz/yxptz-view").c_str()), 0);
    Child view({yxptz, "view", "--port", "0"}, env_);
    const std::string err = view.read_until(true, "\n");
    EXPECT_NE(err.find("the view's program is missing"), std::string::npos) << err;
    const int status = view.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// The program takes the options as yxptz view hands them over, every one;
// anything else is a usage error that says who starts it.
TEST_F(ViewProgram, RefusesAHandOverItDoesNotKnow)
{
    const std::vector<std::string> good = {"--bind",
                                           "127.0.0.1",
                                           "--port",
                                           "0",
                                           "--channel",
                                           "1",
                                           "--request-timeout-ms",
                                           "10000",
                                           "--idle-timeout-ms",
                                           "60000",
                                           "--max-connections",
                                           "256"};
    struct Case {
        const char *what;
        std::vector<std::string> args;
    };
    std::vector<Case> cases = {
        {"nothing", {}},
        {"a word too many", good},
        {"a negative port", good},
        {"channel 0", good},
        {"a timeout that is not a number", good},
        {"the command's own options", {"view", "--port", "0"}},
        {"--help", {"--help"}},
    };
    cases[1].args.push_back("status");
    cases[2].args[3] = "-1";
    cases[3].args[5] = "0";
    cases[4].args[7] = "10s";
    for (size_t option = 0; option < good.size(); option += 2) {
        Case left_out = {good[option].c_str(), good};
        left_out.args.erase(left_out.args.begin() + static_cast<long>(option),
                            left_out.args.begin() + static_cast<long>(option) + 2);
        cases.push_back(left_out);
    }
    for (const Case &c : cases) {
        std::vector<std::string> argv = {YXPTZ_VIEW_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child view(argv, env_);
        const std::string err = view.read_until(true, "\n");
        EXPECT_NE(err.find("it is started by 'yxptz view'"), std::string::npos) << c.what << err;
        const int status = view.wait_end();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.what << ": " << status;
    }
}

// An address the view could not write makes it end in failure, as any
// command whose output cannot be written (it serves meanwhile).
TEST_F(ViewProgram, AnOutputThatCannotBeWrittenEndsInFailure)
{
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const guint port = free_port();
    Child view(command({"view", "--port", std::to_string(port)}), env_, full);
    close(full);
    const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
    while (!serving(port) && g_get_monotonic_time() < deadline)
        g_usleep(10000);
    ASSERT_TRUE(serving(port)) << view.read_until(true, "\n");
    kill(view.pid(), SIGTERM);
    const int status = view.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(view.read_until(true, "cannot write the output").find("cannot write the output"),
              std::string::npos);
}

} // namespace
