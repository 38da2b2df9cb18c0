// yxptz view over HTTP on a virtual camera of its own: the page and the
// state, the requests that steer the camera, the event stream, and the
// safety rules (Host, Origin, methods, malformed requests). Requests go over
// raw sockets, so that every header is the test's to choose.
#include <csignal>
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
#include "yxptz.h"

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
    explicit Connection(guint port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
        while (fd_ >= 0 && (until.empty() || !contains(buffer_, until))) {
            const gint64 left = deadline - g_get_monotonic_time();
            struct pollfd ready = {fd_, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left / 1000)) <= 0)
                break;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        return buffer_;
    }
    void consume(size_t count) { buffer_.erase(0, count); }

  private:
    int fd_ = -1;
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
        // Under AddressSanitizer the leaks of libsoup that tests/lsan.supp
        // names are known by their whole stack, which takes the slow unwinder.
        if (const gchar *asan = g_environ_getenv(env_, "ASAN_OPTIONS"))
            env_ = g_environ_setenv(env_, "ASAN_OPTIONS",
                                    (std::string(asan) + ":fast_unwind_on_malloc=0").c_str(), TRUE);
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

    // Starts yxptz view --port 0 and reads its first line.
    void start_view()
    {
        const gchar *argv[] = {YXPTZ_COMMAND, "view", "--port", "0", nullptr};
        int out = -1;
        GError *error = nullptr;
        // The view ends with the test, however the test ends.
        const GSpawnChildSetupFunc end_with_parent = [](gpointer) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        };
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar **>(argv), env_,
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

TEST_F(View, ServesThePageAndTheStateThatStatusReports)
{
    fast_camera();
    yxptz({"move", "abs", "--pan", "-37.5", "--tilt", "12.25", "--zoom", "0.5", "--wait"});
    start_view();

    const Response page = get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.headers, "Content-Type: text/html"));
    for (const char *id : {"\"view\"", "\"pan\"", "\"tilt\"", "\"zoom\"", "\"moving\"", "\"home\""})
        EXPECT_TRUE(contains(page.body, std::string("id=") + id)) << id;
    EXPECT_FALSE(contains(page.body, "://")) << "the page loads nothing from elsewhere";
    for (const char *asset : {"/view.js", "/scene.js", "/view.css"})
        EXPECT_EQ(get(asset).status, 200) << asset;

    // The texts are those of yxptz status; the numbers those of its JSON.
    const std::string printed = yxptz({"status"});
    const Document status(yxptz({"status", "--json"}));
    const Document state(get("/api/state").body);
    ASSERT_TRUE(state.root);
    for (const char *axis : {"pan", "tilt", "zoom"}) {
        EXPECT_EQ(state.number(axis), status.number(axis)) << axis;
        const std::string line = std::string("  ") + axis + " ";
        const auto at = printed.find(line);
        ASSERT_NE(at, std::string::npos) << printed;
        gchar *word = g_strstrip(g_strndup(printed.c_str() + at + line.size(), 16));
        *strchr(word, ' ') = '\0';
        EXPECT_EQ(state.text(std::string("text.") + axis), word) << axis;
        g_free(word);
    }
    EXPECT_EQ(state.text("text.pan"), "-37.5");
    EXPECT_FALSE(state.flag("moving"));
    EXPECT_EQ(state.text("group"), "yxptz-view");
    EXPECT_GT(state.number("fov.h"), state.number("fov.v"));
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, FailsCleanlyOnABusyPort)
{
    start_view();
    const std::string port = std::to_string(port_);
    const gchar *argv[] = {YXPTZ_COMMAND, "view", "--port", port.c_str(), nullptr};
    gchar *out = nullptr;
    gchar *err = nullptr;
    gint wait_status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar **>(argv), env_, G_SPAWN_DEFAULT, nullptr,
                             nullptr, &out, &err, &wait_status, nullptr));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1);
    EXPECT_STREQ(out, "") << "no address when nothing is served";
    EXPECT_TRUE(contains(err, "cannot listen")) << err;
    EXPECT_FALSE(contains(err, "CRITICAL")) << err;
    g_free(out);
    g_free(err);
    // The first view goes on.
    EXPECT_EQ(get("/api/state").status, 200);
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, AnswersOnlyItsOwnHost)
{
    start_view();
    const std::string port = std::to_string(port_);
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200},
        {"LOCALHOST:" + port, 200}, {"attacker.example:" + port, 403}, // a rebound name
        {"attacker.example", 403},  {"127.0.0.1:" + std::to_string(port_ + 1), 403},
        {"127.0.0.1", 403},         {"", 403},
    };
    for (const auto &one : cases) {
        const Response response = get("/api/state", "Host: " + one.host + "\r\n");
        EXPECT_EQ(response.status, one.status) << "Host: " << one.host;
        if (one.status != 200) {
            EXPECT_TRUE(contains(Document(response.body).text("error.message"), "Host"));
        }
    }
    // HTTP/1.0 may leave Host out: refused too.
    EXPECT_EQ(send_raw("GET /api/state HTTP/1.0\r\n\r\n").status, 403);
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, MovesOnlyThroughAPostOfJsonFromItsOwnPage)
{
    fast_camera();
    start_view();
    // Nothing that a page of another site, a link or a form can send
    // changes the camera.
    const std::string json = "Content-Type: application/json\r\n";
    const struct {
        const char *what;
        std::string method;
        std::string headers;
        int status;
    } refused[] = {
        {"a GET", "GET", "", 405},
        {"a GET with a body", "GET", json, 405},
        {"a PUT", "PUT", json, 405},
        {"another origin", "POST", json + "Origin: http://attacker.example\r\n", 403},
        {"an opaque origin", "POST", json + "Origin: null\r\n", 403},
        {"another port", "POST",
         json + "Origin: http://127.0.0.1:" + std::to_string(port_ + 1) + "\r\n", 403},
        {"a form", "POST", "Content-Type: application/x-www-form-urlencoded\r\n", 415},
        {"plain text", "POST", "Content-Type: text/plain\r\n", 415},
        {"no type", "POST", "", 415},
    };
    const std::string body = "{\"pan\":90,\"tilt\":-45}";
    for (const auto &one : refused) {
        const Response response = request(one.method, "/api/move", one.headers, body);
        EXPECT_EQ(response.status, one.status) << one.what;
        EXPECT_FALSE(Document(response.body).text("error.message").empty()) << one.what;
    }
    EXPECT_EQ(request("GET", "/api/move?pan=90&tilt=-45").status, 405);
    EXPECT_EQ(request("GET", "/api/home").status, 405);
    const Document still(get("/api/state").body);
    EXPECT_EQ(still.number("pan"), 0);
    EXPECT_FALSE(still.flag("moving"));

    // The page's own request, and one without an Origin (a script, curl).
    EXPECT_EQ(post("/api/move", body).status, 200);
    wait_still();
    EXPECT_EQ(Document(yxptz({"status", "--json"})).number("pan"), 90);
    EXPECT_EQ(request("POST", "/api/move", json, "{\"pan\":10,\"zoom\":0.25}").status, 200);
    wait_still();
    const Document moved(yxptz({"status", "--json"}));
    EXPECT_EQ(moved.number("pan"), 10);
    EXPECT_EQ(moved.number("tilt"), -45);
    EXPECT_NEAR(moved.number("zoom"), 0.25, 0.0001); // the nearest zoom step
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, MalformedRequestsGetAJsonErrorAndTheServerGoesOn)
{
    start_view();
    const struct {
        const char *path;
        std::string body;
        int status;
        const char *message; // a part of the error message
    } cases[] = {
        {"/api/move", "", 400, "no body"},
        {"/api/move", "{\"pan\":", 400, "not JSON"},
        {"/api/move", "[1,2]", 400, "not a JSON object"},
        {"/api/move", "\"pan\"", 400, "not a JSON object"},
        {"/api/move", "{\"pan\":\"90\"}", 400, "\"pan\" is not a number"},
        {"/api/move", "{\"pan\":1e400}", 400, "\"pan\" is out of range"},
        {"/api/move", "{\"pan\":40000}", 400, "\"pan\" is out of range"},
        {"/api/move", "{\"pan\":null}", 400, "\"pan\" is not a number"},
        {"/api/move", "{\"speed\":0.5}", 400, "at least one"},
        {"/api/move", "{\"pna\":10}", 400, "unknown member \"pna\""},
        {"/api/move", "{\"pan\":1}\xff", 400, "UTF-8"},
        {"/api/continuous", "{\"pan\":0}", 400, "nothing would move"},
        {"/api/stop", "{\"zoom\":1}", 400, "\"zoom\" is not true or false"},
        {"/api/preset/add", "{}", 400, "\"name\" is missing"},
        {"/api/preset/goto", "{\"number\":1.5}", 400, "not a whole number"},
        {"/api/preset/remove", "{\"number\":0}", 400, "out of range"},
        {"/api/control", "{\"request\":\"steal\"}", 400, "\"request\" or \"drop\""},
        {"/api/nothing", "{}", 404, "no such page"},
    };
    for (const auto &one : cases) {
        const Response response = post(one.path, one.body);
        EXPECT_EQ(response.status, one.status) << one.path << " " << one.body;
        EXPECT_TRUE(contains(response.headers, "Content-Type: application/json"));
        EXPECT_TRUE(contains(Document(response.body).text("error.message"), one.message))
            << one.path << " " << one.body << " -> " << response.body;
    }

    // Bodies that are too large or of unknown length are not read in.
    const std::string origin = "Origin: http://" + host_ + "\r\nContent-Type: application/json\r\n";
    EXPECT_EQ(
        request("POST", "/api/move", origin, "{\"pan\":1" + std::string(20000, ' ') + "}").status,
        413);
    EXPECT_EQ(
        send_raw("POST /api/move HTTP/1.1\r\nHost: " + host_ + "\r\n" + origin +
                 "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
            .status,
        411);
    // Garbage in place of HTTP: the connection is answered (505 for an
    // unknown version) or dropped.
    for (const std::string &garbage :
         {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
          std::string("GET\r\n\r\n"), std::string("GET / HTTP/9.9\r\n\r\n"),
          std::string("GET / HTTP/1.1\r\nHost: ") + std::string(100000, 'x') + "\r\n\r\n"}) {
        // A request whose head never ends is waited for; this one gives up.
        const Response response = send_raw(garbage, SECOND);
        if (response.status != 0) {
            EXPECT_FALSE(Document(response.body).text("error.message").empty());
        }
        EXPECT_TRUE(response.status == 0 || response.status == 505 ||
                    (response.status >= 400 && response.status < 500))
            << response.status << " for " << garbage.substr(0, 20);
    }
    EXPECT_EQ(get("/api/state").status, 200);
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, RefusesWebSocketUpgrades)
{
    start_view();
    const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n";
    EXPECT_EQ(get("/api/events", upgrade + "Origin: http://attacker.example\r\n").status, 403);
    const Response own = get("/api/events", upgrade + "Origin: http://" + host_ + "\r\n");
    EXPECT_GE(own.status, 400);
    EXPECT_LT(own.status, 500);
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, StreamsMovesOfOtherProcessesWithinASecond)
{
    fast_camera();
    start_view();
    Connection stream(port_);
    ASSERT_TRUE(stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
    const std::string &head = stream.read_until("\r\n\r\n");
    ASSERT_TRUE(contains(head, "HTTP/1.1 200")) << head;
    EXPECT_TRUE(contains(head, "Content-Type: text/event-stream"));
    stream.consume(head.find("\r\n\r\n") + 4);
    // Chunked: each event arrives in a chunk of its own; the test reads
    // through the chunk sizes, which never hold a blank line.
    EXPECT_FALSE(Document(next_event(&stream, "hello", 10 * SECOND)).text("client").empty());
    EXPECT_EQ(Document(next_event(&stream, "state", 10 * SECOND)).number("pan"), 0);

    int status = -1;
    yxptz({"move", "abs", "--pan", "33", "--tilt", "-7", "--wait"}, &status);
    ASSERT_EQ(status, 0);
    const gint64 moved = g_get_monotonic_time();
    bool seen = false;
    while (!seen && g_get_monotonic_time() - moved < SECOND) {
        const Document state(next_event(&stream, "state", SECOND));
        seen = state.root && state.number("pan") == 33 && state.number("tilt") == -7 &&
               !state.flag("moving");
    }
    EXPECT_TRUE(seen) << "the move was not shown within a second";
    EXPECT_EQ(stop_view(), 0);
}

// The camera's time is in the state on a manual clock, and moves as another
// process advances it; on a real clock it is null.
TEST_F(View, ShowsTheCameraTimeOfAManualClock)
{
    start_view();
    JsonNode *real = Document(get("/api/state").body).at("camera_time");
    EXPECT_TRUE(real && JSON_NODE_HOLDS_NULL(real));
    ASSERT_EQ(stop_view(), 0);

    env_ = g_environ_setenv(env_, "ZELMAR_SIM_CLOCK", "manual", TRUE);
    env_ = g_environ_setenv(env_, "ZELMAR_SIM_STATE", (dir_ + "/manual.state").c_str(), TRUE);
    start_view();
    EXPECT_EQ(Document(get("/api/state").body).number("camera_time"), 0);
    int status = -1;
    yxptz({"sim", "advance", "1.25"}, &status);
    ASSERT_EQ(status, 0);
    const gint64 deadline = g_get_monotonic_time() + 10 * SECOND;
    while (Document(get("/api/state").body).number("camera_time") != 1.25 &&
           g_get_monotonic_time() < deadline)
        g_usleep(20000);
    EXPECT_EQ(Document(get("/api/state").body).number("camera_time"), 1.25);
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, ShowsTheLibrarysMessageWhenAnotherGroupHoldsControl)
{
    start_view();
    // This test is the other application: a group of its own that takes
    // control of the channel.
    const std::string conf = dir_ + "/holder.conf";
    ASSERT_TRUE(g_file_set_contents(conf.c_str(), "APPNAME=\"holder\"\n", -1, nullptr));
    g_setenv("YX_PACKAGE_CONF", conf.c_str(), TRUE);
    g_setenv("ZELMAR_SIM_STATE", (dir_ + "/camera.state").c_str(), TRUE);
    ASSERT_TRUE(yx_ptz_create(nullptr));
    YXPTZControlQueueGroup *group = yx_ptz_control_queue_get_app_group_instance(nullptr);
    gint32 pos = 0, time_to_pos_one = 0, poll_time = 0;
    ASSERT_TRUE(yx_ptz_control_queue_request(group, 1, YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, &pos,
                                             &time_to_pos_one, &poll_time, nullptr));
    ASSERT_EQ(pos, 1);

    for (const auto &[path, body] :
         {std::pair{"/api/move", "{\"pan\":20}"}, std::pair{"/api/home", "{}"},
          std::pair{"/api/continuous", "{\"tilt\":0.5}"}}) {
        const Response refused = post(path, body);
        EXPECT_EQ(refused.status, 409) << path;
        const Document error(refused.body);
        EXPECT_TRUE(
            contains(error.text("error.message"), "controlled by user group \u201cholder\u201d"))
            << refused.body;
        EXPECT_EQ(error.text("error.domain"), "YXPTZError");
    }
    const Document state(get("/api/state").body);
    EXPECT_EQ(state.text("control.holder"), "holder");
    EXPECT_FALSE(state.flag("control.holder_is_view"));

    // Queued behind the holder, the view learns its place; once the holder
    // lets go, the view holds control and moves.
    EXPECT_EQ(post("/api/control", "{\"request\":\"request\"}").status, 200);
    EXPECT_EQ(Document(get("/api/state").body).number("control.pos"), 2);
    ASSERT_TRUE(yx_ptz_control_queue_request(group, 1, YX_PTZ_CONTROL_QUEUE_DROP_CONTROL, &pos,
                                             &time_to_pos_one, &poll_time, nullptr));
    ASSERT_TRUE(yx_ptz_destroy(nullptr));
    // A GET sends the camera nothing: the view learns its new place when it
    // next keeps it, on a timer of its own.
    const gint64 deadline = g_get_monotonic_time() + 10 * SECOND;
    while (Document(get("/api/state").body).number("control.pos") != 1 &&
           g_get_monotonic_time() < deadline)
        g_usleep(20000);
    const Document holding(get("/api/state").body);
    EXPECT_EQ(holding.number("control.pos"), 1);
    EXPECT_TRUE(holding.flag("control.holder_is_view"));
    EXPECT_EQ(post("/api/move", "{\"pan\":5}").status, 200);
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, PresetsAddGotoAndRemove)
{
    fast_camera();
    start_view();
    ASSERT_EQ(post("/api/move", "{\"pan\":-120,\"tilt\":-30}").status, 200);
    wait_still();
    const Response added = post("/api/preset/add", "{\"name\":\"gate \u00e9\"}");
    ASSERT_EQ(added.status, 200);
    const int number = static_cast<int>(Document(added.body).number("number"));
    EXPECT_GE(number, 1);
    const Response again = post("/api/preset/add", "{\"name\":\"gate \u00e9\"}");
    EXPECT_EQ(again.status, 409);
    EXPECT_FALSE(Document(again.body).text("error.message").empty());
    EXPECT_TRUE(contains(get("/api/state").body,
                         "\"presets\":[{\"number\":" + std::to_string(number) +
                             ",\"name\":\"gate \u00e9\",\"pan\":-120,\"tilt\":-30}]"));

    ASSERT_EQ(post("/api/home", "{}").status, 200);
    wait_still();
    const std::string ref = "{\"number\":" + std::to_string(number) + "}";
    ASSERT_EQ(post("/api/preset/goto", ref).status, 200);
    wait_still();
    EXPECT_EQ(Document(yxptz({"status", "--json"})).number("pan"), -120);
    EXPECT_EQ(post("/api/preset/remove", ref).status, 200);
    EXPECT_EQ(post("/api/preset/remove", ref).status, 409);
    EXPECT_TRUE(contains(get("/api/state").body, "\"presets\":[]"));
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, AContinuousMoveStopsWhenItsPageCloses)
{
    start_view();
    auto moving = [&] { return Document(get("/api/state").body).flag("moving"); };
    // Stopped by its page's own stop, and by the page going away.
    for (const bool page_stops : {true, false}) {
        auto stream = std::make_unique<Connection>(port_);
        ASSERT_TRUE(stream->write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
        const std::string client =
            Document(next_event(stream.get(), "hello", 10 * SECOND)).text("client");
        ASSERT_EQ(post("/api/continuous", "{\"pan\":0.1,\"client\":\"" + client + "\"}").status,
                  200);
        g_usleep(200000);
        ASSERT_TRUE(moving());
        if (page_stops) {
            EXPECT_EQ(post("/api/stop", "{}").status, 200);
        }
        stream.reset();
        const gint64 closed = g_get_monotonic_time();
        while (moving() && g_get_monotonic_time() - closed < 2 * SECOND)
            g_usleep(20000);
        EXPECT_FALSE(moving()) << (page_stops ? "after its stop" : "after its page closed");
    }
    // A move that the page did not start is not its to stop.
    Connection stream(port_);
    ASSERT_TRUE(stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
    next_event(&stream, "hello", 10 * SECOND);
    ASSERT_EQ(post("/api/continuous", "{\"pan\":0.1}").status, 200);
    stream.close();
    g_usleep(500000);
    EXPECT_TRUE(moving());
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(View, ShutsTheLibraryDownOnSigterm)
{
    start_view();
    ASSERT_EQ(post("/api/control", "{\"request\":\"request\"}").status, 200);
    ASSERT_EQ(Document(get("/api/state").body).number("control.pos"), 1);
    ASSERT_EQ(post("/api/continuous", "{\"pan\":0.1,\"zoom\":0.1}").status, 200);

    EXPECT_EQ(stop_view(), 0);
    // Its continuous move stopped and its group gone with its place in the
    // queue: another application gets control at once.
    EXPECT_FALSE(Document(yxptz({"status", "--json"})).flag("moving"));
    const std::string text = yxptz({"queue", "request", "--json"});
    EXPECT_TRUE(contains(text, "\"queue_pos\":1")) << text;
}

} // namespace
