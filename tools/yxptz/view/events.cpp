// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "events.h"

#include <algorithm>

#include "json.h"
#include "reply.h"

namespace yxptz::view
{

struct Events::Stream {
    Events *events;
    SoupServerMessage *msg;
    std::string client;
    bool writing = false; // libsoup has a chunk that it has not written out
    gint64 since = 0;     // when it got that chunk
    std::string waiting;  // the newest text after it; empty: none
};

namespace
{

constexpr guint KEEP_ALIVE_S = 15;
constexpr std::size_t MAX_STREAMS = 64;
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

Events::Events(Connections *connections, std::function<void(const std::string &)> ended)
    : connections_(connections), ended_(std::move(ended))
{
    keep_alive_ = g_timeout_add_seconds(KEEP_ALIVE_S, on_keep_alive, this);
    // Often enough to close a stalled stream within a quarter of the idle time.
    const guint idle_ms = connections_->limits().idle_timeout_ms;
    check_ = g_timeout_add(std::clamp(idle_ms / 4, 10u, 1000u), on_check, this);
}

Events::~Events()
{
    close();
    g_source_remove(keep_alive_);
    g_source_remove(check_);
}

void Events::open(SoupServerMessage *msg, const std::string &state)
{
    if (streams_.size() >= MAX_STREAMS) {
        respond(msg, error_answer(SOUP_STATUS_SERVICE_UNAVAILABLE, "too many pages are open"));
        return;
    }
    g_autofree gchar *client = g_uuid_string_random();
    streams_.push_back(std::make_unique<Stream>(Stream{this, msg, client, false, 0, {}}));
    Stream *stream = streams_.back().get();

    SoupMessageHeaders *headers = soup_server_message_get_response_headers(msg);
    add_security_headers(headers);
    soup_message_body_truncate(soup_server_message_get_response_body(msg));
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    // Written chunks are dropped, not kept for the whole life of the stream.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    connections_->limit_send_buffer(msg, STREAM_SEND_BUFFER);
    // A page that closes ends its stream at once, not at the next write.
    connections_->watch_end(msg, [this, stream] { end(stream); });
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(on_wrote_chunk), stream);
    g_signal_connect(msg, "finished", G_CALLBACK(on_finished), stream);

    Json hello;
    hello.begin_object().string("client", stream->client).end_object();
    send(stream, "retry: 1000\nevent: hello\ndata: " + hello.text() + "\n\n" + state_event(state));
}

void Events::publish(const std::string &state)
{
    const std::string text = state_event(state);
    each([&](Stream *stream) { send(stream, text); });
}

void Events::each(const std::function<void(Stream *)> &act)
{
    // A stream that finishes meanwhile leaves the list: go by a copy, and
    // act on those still in it.
    std::vector<Stream *> open;
    for (const auto &stream : streams_)
        open.push_back(stream.get());
    for (Stream *stream : open) {
        if (std::any_of(streams_.begin(), streams_.end(),
                        [&](const auto &one) { return one.get() == stream; }))
            act(stream);
    }
}

void Events::close()
{
    // The streams end without their pages: nothing to stop on their behalf.
    for (const auto &stream : streams_)
        g_signal_handlers_disconnect_by_data(stream->msg, stream.get());
    streams_.clear();
}

// Closes the connection and has libsoup write to it, which fails and
// finishes the stream. (Ending the body instead would have libsoup write its
// last chunk on a thread of GIO's.)
void Events::end(Stream *stream)
{
    connections_->close(stream->msg);
    if (!stream->writing)
        hand_over(stream, ": end\n\n");
}

void Events::send(Stream *stream, std::string text)
{
    if (stream->writing)
        stream->waiting = std::move(text);
    else
        hand_over(stream, text);
}

void Events::hand_over(Stream *stream, const std::string &text)
{
    stream->writing = true;
    stream->since = g_get_monotonic_time();
    soup_message_body_append(soup_server_message_get_response_body(stream->msg), SOUP_MEMORY_COPY,
                             text.data(), text.size());
    soup_server_message_unpause(stream->msg);
}

void Events::on_wrote_chunk(SoupServerMessage *, gpointer data)
{
    auto *stream = static_cast<Stream *>(data);
    stream->writing = false;
    if (!stream->waiting.empty()) {
        const std::string text = std::move(stream->waiting);
        stream->waiting.clear();
        stream->events->hand_over(stream, text);
    }
}

void Events::on_finished(SoupServerMessage *, gpointer data)
{
    auto *stream = static_cast<Stream *>(data);
    Events *events = stream->events;
    const std::string client = stream->client;
    auto &streams = events->streams_;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [&](const auto &one) { return one.get() == stream; }),
                  streams.end());
    events->ended_(client);
}

gboolean Events::on_keep_alive(gpointer self)
{
    // A comment line: keeps proxies and idle timers from closing a stream
    // that has nothing new, and finds connections that are gone.
    auto *events = static_cast<Events *>(self);
    events->each([&](Stream *stream) {
        if (!stream->writing)
            events->hand_over(stream, ": keep-alive\n\n");
    });
    return G_SOURCE_CONTINUE;
}

gboolean Events::on_check(gpointer self)
{
    auto *events = static_cast<Events *>(self);
    const gint64 now = g_get_monotonic_time();
    const gint64 idle_us = gint64{events->connections_->limits().idle_timeout_ms} * 1000;
    events->each([&](Stream *stream) {
        if (stream->writing && now - stream->since >= idle_us)
            events->connections_->close(stream->msg);
    });
    return G_SOURCE_CONTINUE;
}

} // namespace yxptz::view
