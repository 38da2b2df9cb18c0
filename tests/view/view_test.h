// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's tests' fixture: yxptz view started on a virtual camera of its
// own, and requests over raw sockets, so that every header and every byte is
// the test's to choose.
#ifndef YXPTZ_TESTS_VIEW_TEST_H
#define YXPTZ_TESTS_VIEW_TEST_H

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include "view_command.h"

namespace
{

constexpr gint64 SECOND = G_USEC_PER_SEC;

struct Response {
    int status = 0; // 0: no answer
    std::string headers;
    std::string body;
};

// A parsed JSON body; null when it is not JSON.
struct Document {
    explicit Document(const std::string &text) : parser(json_parser_new())
    {
        if (json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()),
                                       nullptr))
            root = json_parser_get_root(parser);
    }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    ~Document() { g_object_unref(parser); }

    // The node at a dotted path of object members, or nullptr.
    JsonNode *at(const std::string &path) const
    {
        JsonNode *node = root;
        gchar **parts = g_strsplit(path.c_str(), ".", -1);
        for (gchar **part = parts; node && *part; ++part) {
            node = JSON_NODE_HOLDS_OBJECT(node)
                       ? json_object_get_member(json_node_get_object(node), *part)
                       : nullptr;
        }
        g_strfreev(parts);
        return node;
    }
    std::string text(const std::string &path) const
    {
        JsonNode *node = at(path);
        return node && JSON_NODE_HOLDS_VALUE(node) &&
                       json_node_get_value_type(node) == G_TYPE_STRING
                   ? json_node_get_string(node)
                   : "<none>";
    }
    double number(const std::string &path) const
    {
        JsonNode *node = at(path);
        return node && JSON_NODE_HOLDS_VALUE(node) ? json_node_get_double(node) : -1e9;
    }
    bool flag(const std::string &path) const
    {
        JsonNode *node = at(path);
        return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_boolean(node);
    }

    JsonParser *parser;
    JsonNode *root = nullptr;
};

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Asks done every 20 ms until it holds or timeout has passed; whether it held.
bool eventually(const std::function<bool()> &done, gint64 timeout = 10 * SECOND)
{
    const gint64 deadline = g_get_monotonic_time() + timeout;
    while (!done()) {
        if (g_get_monotonic_time() >= deadline)
            return false;
        g_usleep(20000);
    }
    return true;
}

void remove_tree(const std::string &path)
{
    GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
    if (dir) {
        while (const gchar *name = g_dir_read_name(dir))
            g_unlink((path + "/" + name).c_str());
        g_dir_close(dir);
    }
    g_rmdir(path.c_str());
}

// One open connection, written and read with a deadline. Plain sockets: a
// GSocketClient would resolve the address on a thread of GLib's.
class Connection
{
  public:
    // receive_buffer, when not 0, bounds what the system takes in for the
    // test before the test reads it.
    explicit Connection(guint port, int receive_buffer = 0)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && receive_buffer > 0)
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 &&
            connect(fd_, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0)
            close();
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() { close(); }

    bool open() const { return fd_ >= 0; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Closes with a reset: the system drops what is unsent and unread.
    void reset()
    {
        const struct linger abort = {1, 0};
        if (fd_ >= 0)
            setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close();
    }
    // Waits until something arrives, without reading it.
    bool wait_readable(gint64 timeout = 10 * SECOND)
    {
        struct pollfd ready = {fd_, POLLIN, 0};
        return fd_ >= 0 && poll(&ready, 1, static_cast<int>(timeout / 1000)) > 0;
    }

    bool write(const std::string &data)
    {
        for (size_t done = 0; done < data.size();) {
            const ssize_t n = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads what arrives until the text holds `until`, the peer closes, or
    // the deadline passes; returns everything read so far.
    const std::string &read_until(const std::string &until, gint64 timeout = 10 * SECOND)
    {
        const gint64 deadline = g_get_monotonic_time() + timeout;
        while ((until.empty() || !contains(buffer_, until)) && fill(deadline)) {
        }
        return buffer_;
    }
    void consume(size_t count) { buffer_.erase(0, count); }
    // The peer closed (or reset) the connection.
    bool ended() const { return ended_; }
    // Reads until the peer closes; false when it has not within timeout.
    bool wait_end(gint64 timeout)
    {
        const gint64 deadline = g_get_monotonic_time() + timeout;
        while (!ended_ && g_get_monotonic_time() < deadline) {
            read_until("", deadline - g_get_monotonic_time());
            buffer_.clear();
        }
        return ended_;
    }

    // One answer with a Content-Length, read off a connection that stays
    // open; status 0 when none came within timeout.
    struct Answer {
        int status = 0;
        std::string body;
    };
    Answer read_answer(gint64 timeout = 10 * SECOND)
    {
        Answer answer;
        const std::string &head = read_until("\r\n\r\n", timeout);
        const auto end = head.find("\r\n\r\n");
        const auto length = head.find("Content-Length: ");
        if (end == std::string::npos || length == std::string::npos || length > end)
            return answer;
        const size_t size = std::stoul(head.substr(length + 16));
        const gint64 deadline = g_get_monotonic_time() + timeout;
        while (buffer_.size() < end + 4 + size && fill(deadline)) {
        }
        if (buffer_.size() < end + 4 + size)
            return answer;
        answer.status = std::stoi(buffer_.substr(9, 3));
        answer.body = buffer_.substr(end + 4, size);
        consume(end + 4 + size);
        return answer;
    }

  private:
    // Reads what is there, waiting for it until the deadline; false when
    // nothing more can come by then.
    bool fill(gint64 deadline)
    {
        const gint64 left = deadline - g_get_monotonic_time();
        struct pollfd ready = {fd_, POLLIN, 0};
        if (fd_ < 0 || ended_ || left <= 0 || poll(&ready, 1, static_cast<int>(left / 1000)) <= 0)
            return false;
        char chunk[16384];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool ended_ = false;
    std::string buffer_;
};

Response parse_response(const std::string &raw)
{
    Response response;
    const auto end = raw.find("\r\n\r\n");
    if (raw.compare(0, 7, "HTTP/1.") != 0 || raw.size() < 12 || end == std::string::npos)
        return response;
    response.status = std::stoi(raw.substr(9, 3));
    response.headers = raw.substr(0, end);
    response.body = raw.substr(end + 4);
    return response;
}

// The data of the next event of a stream, waiting up to timeout.
std::string next_event(Connection *stream, const std::string &name, gint64 timeout)
{
    const gint64 deadline = g_get_monotonic_time() + timeout;
    for (;;) {
        const std::string &text =
            stream->read_until("\n\n", std::max<gint64>(0, deadline - g_get_monotonic_time()));
        const auto end = text.find("\n\n");
        if (end == std::string::npos)
            return {};
        const std::string block = text.substr(0, end);
        stream->consume(end + 2);
        const std::string marker = "event: " + name + "\ndata: ";
        const auto at = block.find(marker);
        if (at != std::string::npos)
            return block.substr(at + marker.size());
    }
}

class View : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gchar *dir = g_dir_make_tmp("yxptz-view-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        g_free(dir);
        env_ = g_get_environ();
        env_ = g_environ_setenv(env_, "ZELMAR_SIM_STATE", (dir_ + "/camera.state").c_str(), TRUE);
        env_ = g_environ_unsetenv(env_, "YX_PACKAGE_CONF");
        env_ = g_environ_unsetenv(env_, "ZELMAR_SIM_CONFIG");
        // Any critical of GLib ends the view, and with it the test.
        const gchar *debug = g_environ_getenv(env_, "G_DEBUG");
        env_ = g_environ_setenv(
            env_, "G_DEBUG",
            (std::string(debug && *debug ? debug : "gc-friendly") + ",fatal-criticals").c_str(),
            TRUE);
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        g_strfreev(env_);
        remove_tree(dir_);
    }

    void fast_camera() { env_ = g_environ_setenv(env_, "ZELMAR_SIM_TIME_SCALE", "50", TRUE); }

    // Starts yxptz view --port 0 with the given options and reads its
    // first line.
    void start_view(std::vector<const char *> options = {})
    {
        std::vector<const char *> argv = {YXPTZ_COMMAND, "view", "--port", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(nullptr);
        int out = -1;
        GError *error = nullptr;
        // The view ends with the test, however the test ends.
        const GSpawnChildSetupFunc end_with_parent = [](gpointer) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        };
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar **>(argv.data()), env_,
                                             G_SPAWN_DO_NOT_REAP_CHILD, end_with_parent, nullptr,
                                             &pid_, nullptr, &out, nullptr, &error))
            << error->message;
        std::string line;
        const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
        while (line.find('\n') == std::string::npos) {
            struct pollfd ready = {out, POLLIN, 0};
            const gint64 left = deadline - g_get_monotonic_time();
            ASSERT_GT(left, 0) << "no URL from yxptz view";
            ASSERT_GT(poll(&ready, 1, static_cast<int>(left / 1000)), 0);
            char c = 0;
            ASSERT_EQ(read(out, &c, 1), 1) << "yxptz view ended before printing its URL";
            line += c;
        }
        ::close(out);
        url_ = line.substr(0, line.size() - 1);
        GRegex *pattern = g_regex_new("^http://127\\.0\\.0\\.1:([0-9]+)/$", G_REGEX_DEFAULT,
                                      G_REGEX_MATCH_DEFAULT, nullptr);
        GMatchInfo *match = nullptr;
        const bool matched = g_regex_match(pattern, url_.c_str(), G_REGEX_MATCH_DEFAULT, &match);
        if (matched) {
            gchar *digits = g_match_info_fetch(match, 1);
            port_ = static_cast<guint>(std::stoul(digits));
            g_free(digits);
        }
        g_match_info_free(match);
        g_regex_unref(pattern);
        ASSERT_TRUE(matched) << "first line: " << url_;
        ASSERT_NE(port_, 0u);
        host_ = "127.0.0.1:" + std::to_string(port_);
    }

    // Sends SIGTERM and returns the exit status (-1 when it did not exit
    // within the time).
    int stop_view()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (g_get_monotonic_time() > deadline)
                return -1;
            g_usleep(10000);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Response send_raw(const std::string &raw, gint64 timeout = 10 * SECOND)
    {
        Connection connection(port_);
        EXPECT_TRUE(connection.open());
        connection.write(raw);
        return parse_response(connection.read_until("", timeout));
    }

    Response request(const std::string &method, const std::string &path,
                     const std::string &headers = "", const std::string &body = "")
    {
        std::string raw = method + " " + path + " HTTP/1.1\r\n";
        if (!contains(headers, "Host:"))
            raw += "Host: " + host_ + "\r\n";
        raw += headers + "Connection: close\r\n";
        if (!body.empty() || method == "POST")
            raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return send_raw(raw + "\r\n" + body);
    }

    Response get(const std::string &path, const std::string &headers = "")
    {
        return request("GET", path, headers);
    }

    // A POST as the page sends it.
    Response post(const std::string &path, const std::string &json, const std::string &headers = "")
    {
        return request(
            "POST", path,
            "Origin: http://" + host_ + "\r\nContent-Type: application/json\r\n" + headers, json);
    }

    // yxptz with arguments, on the same camera; its standard output.
    std::string yxptz(std::vector<const char *> args, int *status = nullptr)
    {
        args.insert(args.begin(), {YXPTZ_COMMAND});
        args.push_back(nullptr);
        gchar *out = nullptr;
        gint wait_status = 0;
        EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<gchar **>(args.data()), env_,
                                 G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr,
                                 &wait_status, nullptr));
        if (status)
            *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        std::string text = out ? out : "";
        g_free(out);
        return text;
    }

    // A GET on a connection that stays open.
    Connection::Answer get_on(Connection *connection, const std::string &path)
    {
        connection->write("GET " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
        return connection->read_answer();
    }

    // The view's open descriptors and resident memory, as /proc gives them
    // (of the emulator with it in a cross build).
    int open_fds() const
    {
        const std::string path = "/proc/" + std::to_string(pid_) + "/fd";
        GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
        int count = 0;
        while (dir && g_dir_read_name(dir))
            ++count;
        if (dir)
            g_dir_close(dir);
        return dir ? count : -1;
    }
    // What each open descriptor of the view is, for a message.
    std::string fd_targets() const
    {
        const std::string path = "/proc/" + std::to_string(pid_) + "/fd";
        std::string text;
        GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
        while (const gchar *name = dir ? g_dir_read_name(dir) : nullptr) {
            g_autofree gchar *target = g_file_read_link((path + "/" + name).c_str(), nullptr);
            text += std::string(" ") + name + "=" + (target ? target : "?");
        }
        if (dir)
            g_dir_close(dir);
        return text;
    }
    long rss_kib() const
    {
        const std::string path = "/proc/" + std::to_string(pid_) + "/status";
        gchar *text = nullptr;
        if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr))
            return -1;
        const char *line = strstr(text, "VmRSS:");
        const long kib = line ? std::strtol(line + 6, nullptr, 10) : -1;
        g_free(text);
        return kib;
    }

    // Waits until the view has at most `count` descriptors open; the count
    // then.
    int wait_fds_at_most(int count, gint64 timeout = 10 * SECOND)
    {
        int now = -1;
        eventually([&] { return (now = open_fds()) <= count; }, timeout);
        return now;
    }

    // Waits until the view's state shows the camera standing still.
    void wait_still()
    {
        const gint64 deadline = g_get_monotonic_time() + 30 * SECOND;
        while (g_get_monotonic_time() < deadline) {
            const Document state(get("/api/state").body);
            if (state.root && !state.flag("moving"))
                return;
            g_usleep(50000);
        }
        ADD_FAILURE() << "the camera did not stop";
    }

    std::string dir_;
    gchar **env_ = nullptr;
    GPid pid_ = -1;
    std::string url_;
    guint port_ = 0;
    std::string host_;
};

} // namespace

#endif
