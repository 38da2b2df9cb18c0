// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The pages that listen: one stream of Server-Sent Events each. A stream
// gets the latest state only: while the server library has not yet taken
// what it was given, a newer state takes the place of any that waits, so
// that a slow reader gets fewer, newer states and the view keeps at most one
// for it. A stream with nothing to send is suspended (it costs the server's
// thread nothing); one whose page has not taken what it was given for the
// idle time is closed, and so is one whose page hangs up.
#ifndef YXPTZ_VIEW_EVENTS_H
#define YXPTZ_VIEW_EVENTS_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glib.h>

struct MHD_Connection;
struct MHD_Response;

namespace yxptz::view
{

class Events
{
  public:
    // ended hears of each stream that ends, with its page's client id, on
    // the server's thread.
    Events(guint idle_timeout_ms, std::function<void(const std::string &client)> ended);
    Events(const Events &) = delete;
    Events &operator=(const Events &) = delete;
    ~Events();

    // The response of a new stream on connection, whose socket is fd: its
    // client id (event hello), then state. nullptr when as many streams as
    // allowed are open.
    MHD_Response *open(MHD_Connection *connection, int fd, const std::string &state);
    // A new state for every stream; from any thread.
    void publish(const std::string &state);
    bool any() const;
    // Keeps the streams, as often as the server checks its connections: a
    // comment on each quiet one now and then, and the end of those whose
    // page hung up or stopped reading.
    void check(gint64 now);
    // Ends every stream (at shut-down: the server library stops only
    // without suspended connections).
    void end_all();

    struct Stream;

  private:
    static ssize_t on_read(void *stream, uint64_t pos, char *buf, size_t max);
    static void on_free(void *stream);
    void wake(Stream *stream, gint64 now);

    guint idle_timeout_ms_;
    std::function<void(const std::string &)> ended_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Stream>> streams_;
    gint64 last_keep_alive_;
};

} // namespace yxptz::view

#endif
