// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view over HTTP on a virtual camera of its own: the page and the
// state, the requests that steer the camera, the event stream, and the
// safety rules (Host, Origin, methods, malformed requests).
#include <memory>

#include <fcntl.h>
#include <sys/file.h>

#include "view_test.h"
#include "yxptz.h"

namespace
{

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

    // A reading older than the view's tick is not given again: the first
    // GET after another process's move shows where it went.
    yxptz({"move", "abs", "--pan", "20", "--wait"});
    EXPECT_EQ(Document(get("/api/state").body).text("text.pan"), "20");
    EXPECT_EQ(stop_view(), 0);
}

// Starts a second view on the port that the first one is serving, and expects an ordinary error
// exit from the second and no effect on the first.
TEST_F(View, FailsCleanlyOnABusyPort)
{
    start_view();
    const std::string port = std::to_string(port_);
    const gchar *argv[] = {YXPTZ_COMMAND, "view", "--port", port.c_str(), nullptr};
    gchar *out = nullptr;
    gchar *err = nullptr;
    gint wait_status = 0;
    // The call returns once the second process has ended, so a view that kept running in spite of
    // the taken port would block the test here. Output and errors are captured apart because the
    // first must be empty and the second must not.
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar **>(argv), env_, G_SPAWN_DEFAULT, nullptr,
                             nullptr, &out, &err, &wait_status, nullptr));
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a process
    // ended by a signal does not pass as status 1.
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1);
    EXPECT_STREQ(out, "") << "no address when nothing is served";
    EXPECT_TRUE(contains(err, "cannot listen")) << err;
    // GLib logs CRITICAL when a precondition of a call is broken, so this tells a handled error
    // from one that ran on into a bad call.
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

// Goes through the refusals first, checks that the camera is still at its start, and only then
// sends moves that are accepted.
TEST_F(View, MovesOnlyThroughAPostOfJsonFromItsOwnPage)
{
    fast_camera();
    start_view();
    // Nothing that a page of another site, a link or a form can send
    // changes the camera.
    const std::string json = "Content-Type: application/json\r\n";
    // Each row has one reason to be refused. The rows with a foreign Origin carry the JSON type,
    // so 403 can only come from the Origin; the GET without a type gets 405 and not 415, so the
    // method is judged before the type. An HTML form cannot send application/json, which is why
    // the type matters.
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
    // The same body is accepted further down, so the refusals above it cannot be due to its
    // content.
    const std::string body = "{\"pan\":90,\"tilt\":-45}";
    for (const auto &one : refused) {
        const Response response = request(one.method, "/api/move", one.headers, body);
        EXPECT_EQ(response.status, one.status) << one.what;
        EXPECT_FALSE(Document(response.body).text("error.message").empty()) << one.what;
    }
    EXPECT_EQ(request("GET", "/api/move?pan=90&tilt=-45").status, 405);
    EXPECT_EQ(request("GET", "/api/home").status, 405);
    // Read after the last refusal: a single request let through would have started a move towards
    // pan 90, which shows either in the position or in the moving flag.
    const Document still(get("/api/state").body);
    EXPECT_EQ(still.number("pan"), 0);
    EXPECT_FALSE(still.flag("moving"));

    // The page's own request, and one without an Origin (a script, curl).
    EXPECT_EQ(post("/api/move", body).status, 200);
    wait_still();
    EXPECT_EQ(Document(yxptz({"status", "--json"})).number("pan"), 90);
    EXPECT_EQ(request("POST", "/api/move", json, "{\"pan\":10,\"zoom\":0.25}").status, 200);
    wait_still();
    // The second move names pan and zoom but not tilt, and an axis that is left out keeps its
    // place: tilt is still the -45 of the first move.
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
        {"/api/move", " \r\n\t ", 400, "no body"},
        {"/api/move", "{\"pan\":", 400, "not JSON"},
        {"/api/move", "[1,2]", 400, "not a JSON object"},
        {"/api/move", "\"pan\"", 400, "not a JSON object"},
        {"/api/move", "{\"pan\":\"90\"}", 400, "\"pan\" is not a number"},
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
    for (const auto &[size, status] :
         {std::pair{16384, 200}, std::pair{16385, 413}, std::pair{20000, 413}}) {
        const std::string padded = "{\"pan\":1" + std::string(size - 9, ' ') + "}";
        EXPECT_EQ(request("POST", "/api/move", origin, padded).status, status) << size;
    }
    EXPECT_EQ(
        send_raw("POST /api/move HTTP/1.1\r\nHost: " + host_ + "\r\n" + origin +
                 "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
            .status,
        411);
    // A request head of up to 64 KiB is read; a longer one is answered 431,
    // by the view up to the connection's memory, by the server library
    // beyond it (with a body of its own).
    const std::string get_state = "GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\n";
    for (const auto &[pad, status, own] :
         {std::tuple{60000, 200, true}, std::tuple{65536, 431, true},
          std::tuple{100000, 431, false}, std::tuple{2000000, 431, false}}) {
        const Response response =
            send_raw(get_state + "X-Pad: " + std::string(static_cast<size_t>(pad), 'x') +
                     "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(response.status, status) << pad;
        if (own) {
            EXPECT_TRUE(contains(response.headers, "Content-Type: application/json")) << pad;
            EXPECT_FALSE(
                Document(response.body).text(status == 200 ? "group" : "error.message").empty())
                << pad << ": " << response.body;
        }
    }
    // Garbage in place of HTTP: the connection is answered (505 for an
    // unknown version) or dropped.
    for (const std::string &garbage :
         {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
          std::string("GET\r\n\r\n"), std::string("GET / HTTP/9.9\r\n\r\n")}) {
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

// What the command refuses, and JSON that is not strictly one object, never
// reach the camera.
TEST_F(View, RefusesLooseJsonAndValuesBeyondTheCommandsRangesBeforeTheCamera)
{
    start_view();
    const struct {
        const char *path;
        std::string body;
        const char *message; // a part of the error message
    } cases[] = {
        {"/api/move", "{\"pan\":1}{\"pan\":2}", "more after the object"},
        {"/api/move", "{\"pan\":1,\"pan\":2}", "a second member \"pan\""},
        {"/api/move", "{\"pan\":1 /* to the gate */}", "not JSON"},
        {"/api/move", "{'pan':1}", "not JSON"},
        {"/api/move", "{\"pan\":01}", "not JSON"},
        {"/api/preset/add", "{\"name\":\"ab\\u0000cd\"}", "NUL"},
        {"/api/preset/add", std::string("{\"name\":\"ab\0cd\"}", 15), "UTF-8"},
        {"/api/continuous", "{\"pan\":400}", "\"pan\" is out of range (-1 to 1)"},
        {"/api/continuous", "{\"tilt\":-1.0001}", "\"tilt\" is out of range (-1 to 1)"},
        {"/api/move", "{\"zoom\":1.7}", "\"zoom\" is out of range (0 to 1)"},
        {"/api/move", "{\"pan\":-360.00001}", "\"pan\" is out of range (-360 to 360)"},
        {"/api/move", "{\"pan\":99999999999999999999999}", "\"pan\" is out of range"},
        {"/api/move", "{\"tilt\":18446744073709551615}", "\"tilt\" is out of range"},
        {"/api/move", "{\"pan\":1e400}", "\"pan\" is out of range"},
        {"/api/move", "{\"pan\":10,\"speed\":2}", "\"speed\" is out of range (0 to 1)"},
        {"/api/home", "{\"speed\":400}", "\"speed\" is out of range (0 to 1)"},
        {"/api/home", "{\"speed\":-0.5}", "\"speed\" is out of range (0 to 1)"},
        {"/api/preset/goto", "{\"number\":18446744073709551617}", "\"number\" is out of range"},
        {"/api/preset/goto", "{\"number\":1,\"speed\":1.5}", "\"speed\" is out of range"},
    };
    for (const auto &one : cases) {
        const Response response = post(one.path, one.body);
        EXPECT_EQ(response.status, 400) << one.path << " " << one.body;
        EXPECT_TRUE(contains(Document(response.body).text("error.message"), one.message))
            << one.path << " " << one.body << " -> " << response.body;
    }
    // Some refused bodies hold a usable part, such as pan 10 beside a speed of 2. The position
    // shows that no such part was carried out, and the empty list that neither refused name became
    // a preset.
    const Document state(get("/api/state").body);
    EXPECT_EQ(state.number("pan"), 0);
    EXPECT_EQ(state.number("tilt"), 0);
    EXPECT_FALSE(state.flag("moving"));
    EXPECT_TRUE(contains(get("/api/state").body, "\"presets\":[]"));
    EXPECT_EQ(stop_view(), 0);
}

// The view reads JSON's numbers, exponents included, to the same 16.16
// words as the command reads the same values.
TEST_F(View, MovesWhereTheCommandMovesForTheSameNumber)
{
    fast_camera();
    start_view();
    // 1.5e1 is 15 and -250E-1 is -25. A 16.16 step is 1/65536, about 0.0000152588, so
    // 0.0000076293945 lies a hair below half a step: two parsers that round differently would end
    // one step apart there.
    const struct {
        const char *pan;  // for the view
        const char *tilt; //
        const char *command_pan;
        const char *command_tilt;
    } cases[] = {
        {"1.5e1", "-250E-1", "15", "-25"},
        {"-1.2345678e2", "0.0000076293945", "-123.45678", "0.0000076293945"},
        {"179.99999", "-8.9999e1", "179.99999", "-89.999"},
    };
    for (const auto &one : cases) {
        ASSERT_EQ(
            post("/api/move", std::string("{\"pan\":") + one.pan + ",\"tilt\":" + one.tilt + "}")
                .status,
            200)
            << one.pan;
        wait_still();
        const std::string by_view = yxptz({"status", "--json"});
        // The command starts from where the view left the camera. If both read the number alike it
        // has nothing to change; otherwise it moves the camera, and the status text differs from
        // the one saved before.
        yxptz({"move", "abs", "--pan", one.command_pan, "--tilt", one.command_tilt, "--wait"});
        EXPECT_EQ(yxptz({"status", "--json"}), by_view) << one.pan << " " << one.tilt;
    }
    EXPECT_EQ(stop_view(), 0);
}

// A client on an open port cannot hold the view's connections: a kept-alive
// connection is served and closed once idle, a request that does not come
// in whole is closed however it trickles, and connections beyond the limit
// are answered 503.
TEST_F(View, KeepsItsConnectionsToTheirTimeoutsAndLimit)
{
    start_view({"--request-timeout", "0.5", "--idle-timeout", "1", "--max-connections", "8"});
    const int baseline = open_fds();

    Connection kept(port_);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get_on(&kept, "/api/state").status, 200) << "request " << i;
    const gint64 idle_since = g_get_monotonic_time();
    EXPECT_TRUE(kept.wait_end(10 * SECOND)) << "an idle connection stays open";
    EXPECT_GE(g_get_monotonic_time() - idle_since, SECOND * 9 / 10);
    Connection silent(port_);
    EXPECT_TRUE(silent.wait_end(10 * SECOND)) << "a connection that sends nothing stays open";

    // A byte every 100 ms does not keep a head that never ends; a body that
    // never comes does not keep its request either.
    Connection trickle(port_);
    const std::string head = "GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\nX-Slow: ";
    const gint64 begun = g_get_monotonic_time();
    for (size_t i = 0; !trickle.ended() && g_get_monotonic_time() - begun < 10 * SECOND; ++i) {
        trickle.write(i < head.size() ? head.substr(i, 1) : "x");
        trickle.read_until("", 100 * 1000);
    }
    EXPECT_TRUE(trickle.ended()) << "a trickled head is held";
    const Response timed_out = parse_response(trickle.read_until(""));
    EXPECT_EQ(timed_out.status, 408);
    EXPECT_TRUE(contains(Document(timed_out.body).text("error.message"), "not complete"));
    // A request answered 408 is not carried out, though its body comes
    // after the answer.
    Connection late(port_);
    late.write("POST /api/move HTTP/1.1\r\nHost: " + host_ +
               "\r\nContent-Type: application/json\r\nContent-Length: 10\r\n\r\n{");
    EXPECT_EQ(parse_response(late.read_until("\r\n\r\n")).status, 408);
    late.write("\"pan\":90}");
    EXPECT_TRUE(late.wait_end(10 * SECOND)) << "a request without its body is held";
    const Document unmoved(get("/api/state").body);
    EXPECT_FALSE(unmoved.flag("moving"));
    EXPECT_EQ(unmoved.number("pan"), 0);
    EXPECT_EQ(wait_fds_at_most(baseline), baseline);

    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(std::make_unique<Connection>(port_));
    const Response refused = get("/api/state");
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(contains(Document(refused.body).text("error.message"), "too many connections"));
    held.clear();
    int status = 0;
    eventually([&] { return (status = get("/api/state").status) == 200; });
    EXPECT_EQ(status, 200) << "closed connections still count";
    EXPECT_EQ(stop_view(), 0);
}

// Browsers do not hold WebSocket handshakes to the same-origin rule, so the Origin has to be
// judged by the server. A foreign one gets 403.
TEST_F(View, RefusesWebSocketUpgrades)
{
    start_view();
    const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n";
    EXPECT_EQ(get("/api/events", upgrade + "Origin: http://attacker.example\r\n").status, 403);
    // The view's own Origin passes that check, but the upgrade is still refused as a client error;
    // which 4xx it is does not matter here.
    const Response own = get("/api/events", upgrade + "Origin: http://" + host_ + "\r\n");
    EXPECT_GE(own.status, 400);
    EXPECT_LT(own.status, 500);
    EXPECT_EQ(stop_view(), 0);
}

// The stream is opened and its first events are read before another process moves the camera, so
// what is seen afterwards was sent because of that move.
TEST_F(View, StreamsMovesOfOtherProcessesWithinASecond)
{
    fast_camera();
    start_view();
    Connection stream(port_);
    ASSERT_TRUE(stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
    const std::string &head = stream.read_until("\r\n\r\n");
    ASSERT_TRUE(contains(head, "HTTP/1.1 200")) << head;
    EXPECT_TRUE(contains(head, "Content-Type: text/event-stream"));
    // The 4 skips the blank line itself, so that the reading of events starts at the body.
    stream.consume(head.find("\r\n\r\n") + 4);
    // Chunked: each event arrives in a chunk of its own; the test reads
    // through the chunk sizes, which never hold a blank line.
    EXPECT_FALSE(Document(next_event(&stream, "hello", 10 * SECOND)).text("client").empty());
    EXPECT_EQ(Document(next_event(&stream, "state", 10 * SECOND)).number("pan"), 0);

    int status = -1;
    // The command returns when the camera has arrived. The second allowed below therefore counts
    // from the end of the move, not from its start.
    yxptz({"move", "abs", "--pan", "33", "--tilt", "-7", "--wait"}, &status);
    ASSERT_EQ(status, 0);
    const gint64 moved = g_get_monotonic_time();
    bool seen = false;
    // States sent during the move may still be queued on the stream, so events are read until one
    // shows the final position at rest. The test of root comes first because there may be no event
    // to parse.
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
    eventually([&] { return Document(get("/api/state").body).number("camera_time") == 1.25; });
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
    eventually([&] { return Document(get("/api/state").body).number("control.pos") == 1; });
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
    // The preset takes the position at which the camera stands, so the move has to be over before
    // it is added. The name holds a letter outside ASCII to follow UTF-8 through the request, the
    // camera and the state.
    ASSERT_EQ(post("/api/move", "{\"pan\":-120,\"tilt\":-30}").status, 200);
    wait_still();
    const Response added = post("/api/preset/add", "{\"name\":\"gate \u00e9\"}");
    ASSERT_EQ(added.status, 200);
    const int number = static_cast<int>(Document(added.body).number("number"));
    EXPECT_GE(number, 1);
    const Response again = post("/api/preset/add", "{\"name\":\"gate \u00e9\"}");
    EXPECT_EQ(again.status, 409);
    EXPECT_FALSE(Document(again.body).text("error.message").empty());
    // Compares the JSON as text, so the order of the members and the form of the numbers count
    // too. The list closes right after one entry, which shows that the refused second add left
    // nothing.
    EXPECT_TRUE(contains(get("/api/state").body,
                         "\"presets\":[{\"number\":" + std::to_string(number) +
                             ",\"name\":\"gate \u00e9\",\"pan\":-120,\"tilt\":-30}]"));

    // Going home first gives the preset something to do: without it the camera would already be at
    // -120 and the last check would pass even if goto did nothing.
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
        eventually([&] { return !moving(); }, 2 * SECOND);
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

// An event stream is a request that never ends and may be quiet for long:
// neither the request timeout nor the idle timeout ends a healthy one.
TEST_F(View, AQuietStreamOutlivesTheRequestAndIdleTimeouts)
{
    fast_camera();
    start_view({"--request-timeout", "0.3", "--idle-timeout", "0.5"});
    Connection stream(port_);
    ASSERT_TRUE(stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
    ASSERT_FALSE(next_event(&stream, "state", 10 * SECOND).empty());
    // Several of each timeout with nothing new to send, and nothing sent
    // (but the end of the last chunk).
    EXPECT_LE(stream.read_until("never", 2 * SECOND).size(), 2u);
    EXPECT_FALSE(stream.ended());
    yxptz({"move", "abs", "--pan", "12", "--wait"});
    bool seen = false;
    const gint64 moved = g_get_monotonic_time();
    while (!seen && g_get_monotonic_time() - moved < 5 * SECOND)
        seen = Document(next_event(&stream, "state", SECOND)).number("pan") == 12;
    EXPECT_TRUE(seen) << "the stream ended or stalled";
    EXPECT_EQ(stop_view(), 0);
}

// A stop of the zoom alone leaves the page's pan running, and the page's
// end still stops it.
TEST_F(View, APageThatStoppedItsZoomStillStopsItsPanWhenItCloses)
{
    start_view();
    auto pan_moving = [&] {
        const Document state(get("/api/state").body);
        return state.text("axes.pan") == "continuous" && state.text("axes.zoom") == "still";
    };
    auto stream = std::make_unique<Connection>(port_);
    ASSERT_TRUE(stream->write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
    const std::string client =
        Document(next_event(stream.get(), "hello", 10 * SECOND)).text("client");
    ASSERT_EQ(
        post("/api/continuous", "{\"pan\":0.1,\"zoom\":0.1,\"client\":\"" + client + "\"}").status,
        200);
    ASSERT_EQ(post("/api/stop", "{\"pan_tilt\":false,\"zoom\":true}").status, 200);
    eventually(pan_moving, 5 * SECOND);
    ASSERT_TRUE(pan_moving());
    stream.reset();
    eventually([&] { return !Document(get("/api/state").body).flag("moving"); }, 5 * SECOND);
    EXPECT_FALSE(Document(get("/api/state").body).flag("moving"));
    EXPECT_EQ(stop_view(), 0);
}

// On a manual clock the view renews its place in the queue before each poll
// timeout runs out, however many pass.
TEST_F(View, KeepsItsQueuePlaceAcrossPollTimeoutsOnTheManualClock)
{
    env_ = g_environ_setenv(env_, "ZELMAR_SIM_CLOCK", "manual", TRUE);
    start_view();
    ASSERT_EQ(post("/api/control", "{\"request\":\"request\"}").status, 200);
    const Document queued(get("/api/state").body);
    ASSERT_EQ(queued.number("control.pos"), 1);
    const double poll_time = queued.number("control.poll_time");
    ASSERT_GT(poll_time, 4);
    // A quarter of the poll time a step, for three poll times: the view
    // renews its place once half of it is gone.
    const std::string step = std::to_string(poll_time / 4);
    double last = poll_time;
    for (int i = 0; i < 12; ++i) {
        int status = -1;
        yxptz({"sim", "advance", step.c_str()}, &status);
        ASSERT_EQ(status, 0);
        // The view's next query shows the time gone, or its renewal.
        double now = last;
        eventually([&] {
            return (now = Document(get("/api/state").body).number("control.poll_time")) != last;
        });
        ASSERT_NE(now, last) << "step " << i;
        last = now;
        EXPECT_GT(now, poll_time / 4) << "step " << i;
        EXPECT_EQ(Document(get("/api/state").body).number("control.pos"), 1) << "step " << i;
    }
    EXPECT_EQ(stop_view(), 0);
}

// Leaves the view with both things a sudden end could strand, a place in the control queue and a
// running move, and then ends it.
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
    // The command asks as a new application. Had the view's place been left behind, the answer
    // would be 2.
    const std::string text = yxptz({"queue", "request", "--json"});
    EXPECT_TRUE(contains(text, "\"queue_pos\":1")) << text;
}

// A second signal while the view shuts down (here waiting for the camera's
// lock that another process holds) lets the shut-down finish.
TEST_F(View, ASecondSignalDoesNotCutItsShutDownShort)
{
    env_ = g_environ_setenv(env_, "ZELMAR_SIM_LOCK_TIMEOUT", "5", TRUE);
    start_view();
    const std::string lock_path = dir_ + "/camera.state.lock";
    const int fd = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << lock_path;
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    kill(pid_, SIGTERM);
    g_usleep(300 * 1000);
    kill(pid_, SIGTERM);
    g_usleep(200 * 1000);
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_EQ(stop_view(), 0);
}

// While another process holds the camera's lock, the view waits for it only
// briefly: a request is refused with the camera's message naming the lock
// file, and the state still answers at once, instead of a frozen page.
TEST_F(View, RefusesRequestsWhileAnotherProcessHoldsTheCamerasLock)
{
    start_view();
    const std::string lock_path = dir_ + "/camera.state.lock";
    // The file is opened without O_CREAT, so the view must already have made it. flock needs no
    // write access, and O_CLOEXEC keeps a process started meanwhile from inheriting the descriptor
    // and with it the lock.
    const int fd = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << lock_path;
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    // One limit covers both requests, so neither the refusal nor the state may wait for the lock
    // to be released, which happens only further down.
    const gint64 start = g_get_monotonic_time();
    const Response refused = post("/api/home", "{}");
    const Response state = get("/api/state");
    EXPECT_LT(g_get_monotonic_time() - start, 3 * SECOND) << "the view waited for the lock";
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_TRUE(contains(Document(refused.body).text("error.message"), lock_path)) << refused.body;
    EXPECT_EQ(state.status, 200);

    flock(fd, LOCK_UN);
    close(fd);
    // The request refused above now succeeds, so the failed wait has left nothing behind in the
    // view that blocks later ones.
    EXPECT_EQ(post("/api/home", "{}").status, 200);
    EXPECT_EQ(stop_view(), 0);
}

} // namespace
