// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz view under what weeks on an open port bring, in seconds: thousands
// of kept-alive connections that the client closes and of requests with
// Connection: close, heads that never end, and event streams that are never
// read while the camera moves. The view's descriptors come back to where
// they were after each part, its memory stays within bounds where it can be
// measured, and it exits cleanly (under AddressSanitizer: without a leak).
#include <algorithm>
#include <cstdio>
#include <memory>

#include "view_test.h"

// How much of the traffic this tree runs, in percent, and whether the
// view's resident memory is held to bounds (not under a sanitizer's
// quarantine or an emulator's translation cache).
#ifndef YXPTZ_SOAK_PERCENT
#define YXPTZ_SOAK_PERCENT 100
#endif
#ifndef YXPTZ_SOAK_MEMORY_BOUND
#define YXPTZ_SOAK_MEMORY_BOUND 1
#endif

namespace
{

constexpr int scaled(int count)
{
    return std::max(1, count * YXPTZ_SOAK_PERCENT / 100);
}

// A third of what 10,000 connections would leak at 340 bytes each, and
// several times the allocator's own growth over them.
constexpr long CONNECTIONS_GROWTH_KIB = 1024;
constexpr long STREAMS_GROWTH_KIB = 10 * 1024;

constexpr int STREAMS = 48;
constexpr int PRESETS = 100;
constexpr gint64 MOTION = 8 * SECOND;

TEST_F(View, SoakKeepsDescriptorsAndMemoryFlat)
{
    start_view({"--request-timeout", "0.5", "--idle-timeout", "4"});
    const int fds_start = open_fds();
    ASSERT_GT(fds_start, 0);

    // What the first requests allocate once: the page, a stream, a refusal.
    for (int i = 0; i < 100; ++i) {
        Connection connection(port_);
        ASSERT_EQ(get_on(&connection, "/api/state").status, 200);
        ASSERT_EQ(get_on(&connection, "/").status, 200);
    }
    ASSERT_EQ(post("/api/move", "{\"pan\":1000}").status, 400);
    {
        Connection stream(port_);
        stream.write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
        ASSERT_FALSE(next_event(&stream, "state", 10 * SECOND).empty());
    }
    ASSERT_EQ(wait_fds_at_most(fds_start), fds_start);
    const long rss_start = rss_kib();

    const int count = scaled(5000);
    for (int i = 0; i < count; ++i) {
        Connection connection(port_);
        ASSERT_EQ(get_on(&connection, "/api/state").status, 200) << "connection " << i;
        ASSERT_EQ(get_on(&connection, "/favicon.svg").status, 200) << "connection " << i;
    }
    EXPECT_EQ(wait_fds_at_most(fds_start), fds_start)
        << "kept-alive connections closed by their clients stay open";
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(get("/favicon.svg").status, 200) << "request " << i;
    EXPECT_EQ(wait_fds_at_most(fds_start), fds_start) << "closed connections stay open";
    const long rss_connections = rss_kib();

    // Unfinished heads, fewer than the limit of connections at once.
    std::vector<std::unique_ptr<Connection>> heads;
    for (int i = 0; i < scaled(200); ++i) {
        heads.push_back(std::make_unique<Connection>(port_));
        heads.back()->write("GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\nX-");
    }
    int timed_out = 0;
    for (const auto &head : heads) {
        const std::string answer = head->read_until("", 10 * SECOND);
        timed_out += head->ended() && parse_response(answer).status == 408;
    }
    EXPECT_EQ(timed_out, static_cast<int>(heads.size())) << "heads held open";
    heads.clear();
    EXPECT_EQ(wait_fds_at_most(fds_start), fds_start);

    // Event streams that nobody reads, while the camera moves with many
    // presets in its state: each gets the latest state only, and is closed
    // once it takes nothing for the idle time.
    for (int i = 0; i < PRESETS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "soak preset %03d", i);
        ASSERT_EQ(post("/api/preset/add", std::string("{\"name\":\"") + name + "\"}").status, 200);
    }
    const long rss_presets = rss_kib();
    std::vector<std::unique_ptr<Connection>> streams;
    for (int i = 0; i < STREAMS; ++i) {
        streams.push_back(std::make_unique<Connection>(port_, 4096));
        streams.back()->write("GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    }
    long rss_streams = rss_presets;
    const gint64 begun = g_get_monotonic_time();
    for (int turn = 0; g_get_monotonic_time() - begun < MOTION; ++turn) {
        const std::string speed = turn % 2 ? "-1" : "1";
        ASSERT_EQ(post("/api/continuous", "{\"pan\":" + speed + ",\"tilt\":" + speed + "}").status,
                  200);
        g_usleep(250000);
        rss_streams = std::max(rss_streams, rss_kib());
    }
    ASSERT_EQ(post("/api/stop", "{}").status, 200);
    int closed = 0;
    for (const auto &stream : streams)
        closed += stream->wait_end(20 * SECOND);
    EXPECT_EQ(closed, STREAMS) << "unread streams stay open";
    streams.clear();
    const int fds_end = wait_fds_at_most(fds_start);
    EXPECT_EQ(fds_end, fds_start);

    std::printf("soak: %d kept-alive connections, %d closing requests, %zu unfinished heads, "
                "%d unread streams for %lld s of motion\n"
                "soak: descriptors %d at the start, %d at the end; resident memory %ld KiB at "
                "the start, %ld after the connections, %ld with %d presets, at most %ld with "
                "the streams\n",
                count, count, static_cast<size_t>(scaled(200)), STREAMS,
                static_cast<long long>(MOTION / SECOND), fds_start, fds_end, rss_start,
                rss_connections, rss_presets, PRESETS, rss_streams);
    if (YXPTZ_SOAK_MEMORY_BOUND) {
        EXPECT_LT(rss_connections - rss_start, CONNECTIONS_GROWTH_KIB);
        EXPECT_LT(rss_streams - rss_presets, STREAMS_GROWTH_KIB);
    }
    EXPECT_EQ(get("/api/state").status, 200);
    EXPECT_EQ(stop_view(), 0);
}

} // namespace
