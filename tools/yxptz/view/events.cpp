// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "events.h"

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

#include <microhttpd.h>

#include "json.h"
#include "reply.h"

namespace yxptz::view
{

struct Events::Stream {
    Events *events = nullptr;
    MHD_Connection *connection = nullptr;
    int fd = -1;
    std::string client;
    std::string started; // what the server library took the first part of
    std::string latest;  // the newest text, not begun
    gint64 since = 0;    // when what waits began to wait
    bool suspended = false;
    bool gone = false; // the page hung up or stopped reading: end at the next read
};

namespace
{

constexpr gint64 KEEP_ALIVE_US = 15 * G_USEC_PER_SEC;
constexpr std::size_t MAX_STREAMS = 64;
// What the server library takes from a stream at a time.
constexpr std::size_t BLOCK = 16 * 1024;
// Unsent bytes a stream's socket may hold: a few states. A page that stops
// reading then stalls its stream within seconds, and the stream is closed
// after the idle time, instead of after megabytes that the system would
// otherwise buffer for it.
constexpr int STREAM_SEND_BUFFER = 64 * 1024;

std::string state_event(const std::string &state)
{
    return "event: state\ndata: " + state + "\n\n";
}

} // namespace

Events::Events(guint idle_timeout_ms, std::function<void(const std::string &)> ended)
    : idle_timeout_ms_(idle_timeout_ms), ended_(std::move(ended)),
      last_keep_alive_(g_get_monotonic_time())
{
}

Events::~Events() = default;

MHD_Response *Events::open(MHD_Connection *connection, int fd, const std::string &state)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (streams_.size() >= MAX_STREAMS)
        return nullptr;
    g_autofree gchar *client = g_uuid_string_random();
    auto made = std::make_unique<Stream>();
    Stream *stream = made.get();
    stream->events = this;
    stream->connection = connection;
    stream->fd = fd;
    stream->client = client;
    streams_.push_back(std::move(made));
    Json hello;
    hello.begin_object().string("client", stream->client).end_object();
    stream->latest =
        "retry: 1000\nevent: hello\ndata: " + hello.text() + "\n\n" + state_event(state);
    stream->since = g_get_monotonic_time();

    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &STREAM_SEND_BUFFER, sizeof STREAM_SEND_BUFFER);
    // The view keeps a stream's time itself: a quiet stream is healthy.
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
    MHD_Response *response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, BLOCK, on_read, stream, on_free);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    add_security_headers(response);
    return response;
}

bool Events::any() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return !streams_.empty();
}

// Resumes a suspended stream, so that the server library reads it again.
void Events::wake(Stream *stream, gint64 now)
{
    if (stream->started.empty())
        stream->since = now;
    if (stream->suspended) {
        stream->suspended = false;
        MHD_resume_connection(stream->connection);
    }
}

void Events::publish(const std::string &state)
{
    const std::string text = state_event(state);
    const gint64 now = g_get_monotonic_time();
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &stream : streams_) {
        const bool waiting = !stream->started.empty() || !stream->latest.empty();
        stream->latest = text;
        if (!waiting)
            wake(stream.get(), now);
    }
}

ssize_t Events::on_read(void *data, uint64_t, char *buf, size_t max)
{
    auto *stream = static_cast<Stream *>(data);
    const std::lock_guard<std::mutex> lock(stream->events->mutex_);
    if (stream->gone)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    if (stream->started.empty())
        stream->started = std::move(stream->latest);
    stream->latest.clear();
    if (stream->started.empty()) {
        // Nothing to send: off the server's thread until there is.
        stream->suspended = true;
        MHD_suspend_connection(stream->connection);
        return 0;
    }
    const std::size_t n = std::min(max, stream->started.size());
    std::memcpy(buf, stream->started.data(), n);
    stream->started.erase(0, n);
    stream->since = g_get_monotonic_time();
    return static_cast<ssize_t>(n);
}

void Events::on_free(void *data)
{
    auto *stream = static_cast<Stream *>(data);
    Events *events = stream->events;
    const std::string client = stream->client;
    {
        const std::lock_guard<std::mutex> lock(events->mutex_);
        auto &streams = events->streams_;
        streams.erase(std::remove_if(streams.begin(), streams.end(),
                                     [&](const auto &one) { return one.get() == stream; }),
                      streams.end());
    }
    events->ended_(client);
}

void Events::check(gint64 now)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A comment line: keeps proxies and idle timers from closing a stream
    // that has nothing new, and finds connections that are gone.
    const bool keep_alive = now - last_keep_alive_ >= KEEP_ALIVE_US;
    if (keep_alive)
        last_keep_alive_ = now;
    const gint64 idle_us = gint64{idle_timeout_ms_} * 1000;
    std::vector<struct pollfd> watched;
    std::vector<Stream *> suspended;
    for (const auto &one : streams_) {
        Stream *stream = one.get();
        if (stream->gone)
            continue;
        if (stream->suspended) {
            watched.push_back({stream->fd, POLLRDHUP, 0});
            suspended.push_back(stream);
            continue;
        }
        // What it was given waits untaken: the page stopped reading.
        if (now - stream->since >= idle_us) {
            stream->gone = true;
            shutdown(stream->fd, SHUT_RDWR);
        }
    }
    // A suspended stream is not read by the server library: the view looks
    // for its page's end itself.
    if (!watched.empty())
        poll(watched.data(), watched.size(), 0);
    for (std::size_t i = 0; i < watched.size(); ++i) {
        Stream *stream = suspended[i];
        if (watched[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
            stream->gone = true;
        else if (keep_alive)
            stream->latest = ": keep-alive\n\n";
        else
            continue;
        wake(stream, now);
    }
}

void Events::end_all()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const gint64 now = g_get_monotonic_time();
    for (const auto &stream : streams_) {
        stream->gone = true;
        wake(stream.get(), now);
    }
}

} // namespace yxptz::view
