// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The pages that listen: one stream of Server-Sent Events each. A stream
// gets the latest state only: while libsoup has not yet written out what it
// was given, a newer state takes the place of any that waits, so that a
// slow reader gets fewer, newer states and the server keeps at most one
// for it. A stream that has not taken what it was given for the idle time
// is closed.
#ifndef YXPTZ_VIEW_EVENTS_H
#define YXPTZ_VIEW_EVENTS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "connections.h"

namespace yxptz::view
{

class Events
{
  public:
    // Streams end through connections; ended hears of each with its
    // page's client id.
    Events(Connections *connections, std::function<void(const std::string &client)> ended);
    Events(const Events &) = delete;
    Events &operator=(const Events &) = delete;
    ~Events();

    // Answers msg with a stream: its client id (event hello), then state.
    void open(SoupServerMessage *msg, const std::string &state);
    // A new state for every stream.
    void publish(const std::string &state);
    // Ends every stream, without telling ended.
    void close();

    struct Stream;

  private:
    static void on_wrote_chunk(SoupServerMessage *, gpointer stream);
    static void on_finished(SoupServerMessage *, gpointer stream);
    static gboolean on_keep_alive(gpointer self);
    static gboolean on_check(gpointer self);

    void each(const std::function<void(Stream *)> &act);
    void send(Stream *stream, std::string text);
    void end(Stream *stream);
    void hand_over(Stream *stream, const std::string &text);

    Connections *connections_;
    std::function<void(const std::string &)> ended_;
    std::vector<std::unique_ptr<Stream>> streams_;
    guint keep_alive_ = 0;
    guint check_ = 0;
};

} // namespace yxptz::view

#endif
