// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view against clients that end their connections in every way a
// client can, against heads it refuses, and against a camera whose lock
// another process holds: its descriptors and memory come back to where they
// were, and it goes on answering at once.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/file.h>

#include "view_test.h"

// How much of the traffic this tree runs, in percent, and whether the
// view's resident memory is held to bounds (not under a sanitizer's
// quarantine or an emulator's translation cache).
#ifndef YXPTZ_LOAD_PERCENT
#define YXPTZ_LOAD_PERCENT 100
#endif
#ifndef YXPTZ_LOAD_MEMORY_BOUND
#define YXPTZ_LOAD_MEMORY_BOUND 1
#endif

namespace
{

constexpr int scaled(int count)
{
    return std::max(1, count * YXPTZ_LOAD_PERCENT / 100);
}

class ViewConnections : public View
{
  protected:
    std::string get_head() const
    {
        return "GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
    }

    // The descriptors are back where they started, and a new request is
    // served.
    void expect_back(int baseline, const std::string &what)
    {
        EXPECT_EQ(wait_fds_at_most(baseline), baseline) << what;
        Connection connection(port_);
        EXPECT_EQ(get_on(&connection, "/api/state").status, 200) << what;
    }
};

TEST_F(ViewConnections, EveryWayOfClosingGivesItsConnectionBack)
{
    start_view();
    const int baseline = open_fds();
    ASSERT_GT(baseline, 0);
    const std::string get = get_head();
    const struct {
        const char *name;
        std::function<void(Connection &)> close;
    } patterns[] = {
        {"answer read, then close",
         [&](Connection &c) {
             c.write(get);
             EXPECT_EQ(c.read_answer().status, 200);
         }},
        {"close before the answer", [&](Connection &c) { c.write(get); }},
        {"answer unread, then close",
         [&](Connection &c) {
             c.write(get);
             EXPECT_TRUE(c.wait_readable());
         }},
        {"two pipelined, one read",
         [&](Connection &c) {
             c.write(get + get);
             EXPECT_EQ(c.read_answer().status, 200);
         }},
        {"half a head, then close",
         [&](Connection &c) { c.write("GET /api/state HTTP/1.1\r\nHo"); }},
        {"reset amid a head",
         [&](Connection &c) {
             c.write("GET /api/state HTTP/1.1\r\nHo");
             c.reset();
         }},
        {"connect and close", [](Connection &) {}},
        {"close right after a second request",
         [&](Connection &c) {
             c.write(get);
             EXPECT_EQ(c.read_answer().status, 200);
             c.write(get);
         }},
        {"reset after a complete answer",
         [&](Connection &c) {
             c.write(get);
             EXPECT_EQ(c.read_answer().status, 200);
             c.reset();
         }},
    };
    for (const auto &pattern : patterns) {
        for (int i = 0; i < scaled(50); ++i) {
            Connection connection(port_);
            ASSERT_TRUE(connection.open());
            pattern.close(connection);
        }
        expect_back(baseline, pattern.name);
    }
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(ViewConnections, ManyKeptAliveClientsClosingAtRandomGiveEverythingBack)
{
    start_view();
    const int baseline = open_fds();
    const std::string get = get_head();
    std::mt19937 random(23);
    for (int round = 0; round < scaled(5); ++round) {
        std::vector<std::unique_ptr<Connection>> clients;
        for (int i = 0; i < scaled(128); ++i)
            clients.push_back(std::make_unique<Connection>(port_));
        // Every client has a request in flight at once, twice over.
        for (int turn = 0; turn < 2; ++turn) {
            for (const auto &client : clients)
                ASSERT_TRUE(client->write(get));
            for (const auto &client : clients)
                ASSERT_EQ(client->read_answer().status, 200);
        }
        for (const auto &client : clients) {
            switch (random() % 4) {
            case 0:
                client->close();
                break;
            case 1:
                client->reset();
                break;
            case 2:
                client->write(get); // its answer unread
                break;
            default:
                client->write("GET /api/state HTTP/1.1\r\n");
                break;
            }
        }
        clients.clear();
        expect_back(baseline, "round " + std::to_string(round));
    }
    EXPECT_EQ(stop_view(), 0);
}

// What the view refuses from the head alone, answered before any body, and
// repeated thousands of times without a trace in descriptors or memory.
TEST_F(ViewConnections, RefusedHeadsAreAnsweredAtOnceAndCostNothing)
{
    start_view();
    const int fds_initial = open_fds();
    const std::string host = "Host: " + host_ + "\r\n";
    const std::string post =
        "POST /api/move HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
    const std::string long_path = "POST /" + std::string(30000, 'a') + " HTTP/1.1\r\n" + host;
    const struct {
        const char *what;
        std::string head;
        int status;
    } heads[] = {
        {"a negative length", post + "Content-Length: -1\r\n\r\n", 400},
        {"a length past 64 bits", post + "Content-Length: 18446744073709551616\r\n\r\n", 413},
        {"a length in hex", long_path + "Content-Length: 0xa\r\n\r\n", 400},
        {"a length twice in one", post + "Content-Length: 10, 10\r\n\r\n", 400},
        {"a length over the limit, its body not sent", post + "Content-Length: 100000\r\n\r\n",
         413},
        {"an unknown transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n", 501},
        {"two Host headers", "GET /api/state HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n",
         400},
        {"two Host headers, the other first",
         "GET /api/state HTTP/1.1\r\nHost: evil.example\r\n" + host + "\r\n", 400},
        {"an absolute target of another host",
         "POST http://evil.example/api/move HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
         403},
    };
    for (const auto &one : heads) {
        Connection connection(port_);
        connection.write(one.head);
        const gint64 sent = g_get_monotonic_time();
        const Response response = parse_response(connection.read_until("", 5 * SECOND));
        EXPECT_EQ(response.status, one.status) << one.what;
        EXPECT_LT(g_get_monotonic_time() - sent, 2 * SECOND) << one.what << ": not at once";
    }
    // Its own address as an absolute target is served.
    EXPECT_EQ(send_raw("GET http://" + host_ + "/api/state HTTP/1.1\r\n" + host +
                       "Connection: close\r\n\r\n")
                  .status,
              200);

    // The counts start after a first round has been let go, so that they
    // hold whatever the view opens once (under an emulator, its own files
    // too) and none of the round's connections.
    const auto send_round = [&] {
        for (const auto &one : heads) {
            Connection connection(port_);
            connection.write(one.head);
            ASSERT_TRUE(connection.wait_end(5 * SECOND)) << one.what;
        }
    };
    send_round();
    const int fds_start = wait_fds_at_most(fds_initial, 2 * SECOND);
    const std::string fds_before = fd_targets();
    const long rss_start = rss_kib();
    for (int i = 0; i < scaled(300); ++i)
        send_round();
    EXPECT_EQ(wait_fds_at_most(fds_start), fds_start)
        << "before:" << fds_before << "\nafter:" << fd_targets();
    const long growth = rss_kib() - rss_start;
    std::printf("refused heads: %d, resident memory %ld KiB at the start, %+ld KiB after\n",
                scaled(300) * static_cast<int>(std::size(heads)), rss_start, growth);
    if (YXPTZ_LOAD_MEMORY_BOUND) {
        EXPECT_LT(growth, 1024);
    }
    EXPECT_EQ(stop_view(), 0);
}

// Every answer the view writes carries its headers, refusals included:
// those of the server library's own (heads it cannot parse) excepted.
TEST_F(ViewConnections, EveryAnswerOfTheViewCarriesItsHeaders)
{
    start_view({"--request-timeout", "0.3", "--max-connections", "4"});
    const std::string json = "Content-Type: application/json\r\n";
    std::vector<std::pair<std::string, Response>> answers = {
        {"page", get("/")},
        {"state", get("/api/state")},
        {"404", get("/nothing")},
        {"405", get("/api/move")},
        {"403", get("/api/state", "Host: evil.example\r\n")},
        {"415", request("POST", "/api/move", "", "{}")},
        {"400", post("/api/move", "{")},
        {"413", request("POST", "/api/move", json, std::string(20000, ' '))},
        {"431", send_raw("GET / HTTP/1.1\r\nHost: " + host_ + "\r\nX: " + std::string(66000, 'x') +
                         "\r\n\r\n")},
    };
    {
        Connection slow(port_);
        slow.write("GET /api/state HTTP/1.1\r\n");
        answers.emplace_back("408", parse_response(slow.read_until("", 5 * SECOND)));
    }
    {
        std::vector<std::unique_ptr<Connection>> held;
        for (int i = 0; i < 4; ++i)
            held.push_back(std::make_unique<Connection>(port_));
        answers.emplace_back("503", get("/api/state"));
    }
    for (const auto &[what, response] : answers) {
        EXPECT_NE(response.status, 0) << what;
        for (const char *header : {"X-Frame-Options: DENY", "Referrer-Policy: no-referrer",
                                   "X-Content-Type-Options: nosniff", "Cache-Control: no-store"})
            EXPECT_TRUE(contains(response.headers, header)) << what << ": " << header;
    }
    Connection stream(port_);
    stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    EXPECT_TRUE(contains(stream.read_until("\r\n\r\n"), "X-Frame-Options: DENY"));
    EXPECT_EQ(stop_view(), 0);
}

TEST_F(ViewConnections, KeepsAnHttp10ConnectionAliveWhenAsked)
{
    start_view();
    Connection connection(port_);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(connection.write("GET /api/state HTTP/1.0\r\nHost: " + host_ +
                                     "\r\nConnection: Keep-Alive\r\n\r\n"));
        EXPECT_EQ(connection.read_answer().status, 200) << "request " << i;
    }
    EXPECT_FALSE(connection.ended());
    EXPECT_EQ(stop_view(), 0);
}

// GET /api/state does not wait for a camera whose lock another process
// holds: it answers the last reading with its age.
TEST_F(ViewConnections, AnswersTheStateAtItsRateWhileAnotherProcessHoldsTheLock)
{
    start_view();
    Connection connection(port_);
    auto count_for = [&](gint64 span, double *age) {
        int count = 0;
        const gint64 begun = g_get_monotonic_time();
        while (g_get_monotonic_time() - begun < span) {
            const Connection::Answer answer = get_on(&connection, "/api/state");
            if (answer.status != 200)
                return -1;
            *age = Document(answer.body).number("age");
            ++count;
        }
        return count;
    };
    double age = 0;
    const int free_count = count_for(SECOND / 2, &age);
    const std::string lock_path = dir_ + "/camera.state.lock";
    const int fd = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const int locked_count = count_for(SECOND, &age);
    EXPECT_EQ(post("/api/home", "{}").status, 409) << "a request that changes the camera";
    flock(fd, LOCK_UN);
    ::close(fd);
    std::printf("GET /api/state: %d answers in 0.5 s, %d in 1 s under another's lock\n", free_count,
                locked_count);
    EXPECT_GT(age, 0.5) << "the answers under the lock give the reading's age";
    EXPECT_GT(locked_count, free_count / 2);
    EXPECT_EQ(stop_view(), 0);
}

// With no stream open and no request coming in, the view leaves the camera
// alone; with a stream open it reads it.
TEST_F(ViewConnections, AnIdleViewMakesNoServiceCall)
{
    const std::string trace = dir_ + "/trace";
    env_ = g_environ_setenv(env_, "ZELMAR_SIM_TRACE", trace.c_str(), TRUE);
    start_view();
    auto calls = [&] {
        gchar *text = nullptr;
        gsize size = 0;
        g_file_get_contents(trace.c_str(), &text, &size, nullptr);
        const long lines = std::count(text, text + size, '\n');
        g_free(text);
        return lines;
    };
    const int baseline = open_fds();
    const long started = calls();
    ASSERT_GT(started, 0) << "no trace";
    // Nothing to await: the absence of calls over a while.
    g_usleep(SECOND);
    EXPECT_EQ(calls(), started);

    {
        Connection stream(port_);
        stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
        ASSERT_FALSE(next_event(&stream, "state", 10 * SECOND).empty());
        eventually([&] { return calls() >= started + 10; });
        EXPECT_GE(calls(), started + 10) << "a stream open, and the camera not read";
    }
    ASSERT_EQ(wait_fds_at_most(baseline), baseline);
    const long closed = calls();
    g_usleep(SECOND / 2);
    EXPECT_LE(calls(), closed + 4) << "the camera read on after the stream closed";
    const long settled = calls();
    g_usleep(SECOND / 2);
    EXPECT_EQ(calls(), settled);
    EXPECT_EQ(stop_view(), 0);
}

} // namespace
