// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's connections: accepted here, handed to libsoup one by one, and
// held to the view's limits and timeouts, which libsoup does not keep.
#ifndef YXPTZ_VIEW_CONNECTIONS_H
#define YXPTZ_VIEW_CONNECTIONS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "server_limits.h"

namespace yxptz::view
{

// The largest request head: a longer one is refused with 431.
inline constexpr gsize MAX_HEAD = 64 * 1024;

class Connection;

class Connections
{
  public:
    Connections(SoupServer *server, const ServerLimits &limits);
    Connections(const Connections &) = delete;
    Connections &operator=(const Connections &) = delete;
    ~Connections();

    // Listens on address:port (0 picks a free one); *bound gets the port.
    bool listen(GInetAddress *address, guint port, guint *bound, GError **error);
    // Closes the connection that msg came on; libsoup finishes msg.
    void close(SoupServerMessage *msg);
    // Calls gone once msg's client has closed its side of the connection,
    // while msg is answered: for a long answer, during which libsoup reads
    // nothing and so would not see the end.
    void watch_end(SoupServerMessage *msg, std::function<void()> gone);
    // Lets the system hold about this many unsent bytes for msg's
    // connection, in place of the megabytes it lets a socket grow to.
    void limit_send_buffer(SoupServerMessage *msg, int bytes);
    // Stops listening and leaves the open connections to libsoup, which
    // closes them when its server is disconnected.
    void stop();

    const ServerLimits &limits() const { return limits_; }

  private:
    friend class Connection;

    static gboolean on_incoming(GSocketService *, GSocketConnection *connection, GObject *,
                                gpointer self);
    static void on_started(SoupServer *, SoupServerMessage *msg, gpointer self);
    static void on_read(SoupServer *, SoupServerMessage *msg, gpointer self);
    static void on_finished(SoupServer *, SoupServerMessage *msg, gpointer self);

    bool give_libsoup_a_listener(GError **error);
    void accept(GSocketConnection *socket_connection);
    void closed(Connection *connection);
    void released(Connection *connection);

    SoupServer *server_;
    ServerLimits limits_;
    GSocketService *service_ = nullptr;
    gulong handlers_[3] = {};
    std::vector<std::unique_ptr<Connection>> connections_; // every one libsoup holds
    guint open_ = 0;                                       // of those, not closed yet
};

} // namespace yxptz::view

#endif
