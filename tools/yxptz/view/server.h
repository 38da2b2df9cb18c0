// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's HTTP side on libsoup: the checks every request passes, the
// route table, the camera's state as JSON and as a stream of events, and
// the requests that steer the camera.
#ifndef YXPTZ_VIEW_SERVER_H
#define YXPTZ_VIEW_SERVER_H

#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "api.h"
#include "camera.h"
#include "connections.h"
#include "events.h"

namespace yxptz::view
{

// The Host values a request may carry for a server bound to address:port:
// the address (in brackets for IPv6) with the port, localhost with the port
// for a loopback address, and each without the port when it is 80.
std::vector<std::string> allowed_hosts(const std::string &address, guint port);

class Server
{
  public:
    Server(Camera *camera, const ServerLimits &limits);
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    ~Server();

    bool listen(const std::string &address, guint port, GError **error);
    // http://ADDRESS:PORT/
    const std::string &url() const { return url_; }

    // Reads the camera's state and sends it to every open stream when it
    // differs from the last; runs on a timer and after each request that
    // changes the camera.
    void refresh();
    // Closes every connection.
    void close();

  private:
    struct Route {
        const char *method; // a GET route answers HEAD too
        const char *path;
        void (Server::*handle)(SoupServerMessage *msg, const char *path, const Route &route);
        Action action; // of a POST route
    };
    static const Route ROUTES[];
    static const Route ASSET_ROUTE;

    static void on_started(SoupServer *, SoupServerMessage *msg, gpointer);
    static void on_early(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                         gpointer self);
    static void on_request(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                           gpointer self);
    static gboolean on_tick(gpointer self);

    const Route *check(SoupServerMessage *msg, const char *path);
    void get_state(SoupServerMessage *msg, const char *path, const Route &route);
    void get_events(SoupServerMessage *msg, const char *path, const Route &route);
    void get_asset(SoupServerMessage *msg, const char *path, const Route &route);
    void post(SoupServerMessage *msg, const char *path, const Route &route);
    void page_gone(const std::string &client);

    Camera *camera_;
    ServerLimits limits_;
    SoupServer *server_ = nullptr;
    std::unique_ptr<Connections> connections_;
    std::unique_ptr<Events> events_;
    Steering steering_;
    std::string url_;
    std::vector<std::string> hosts_;
    std::vector<std::string> origins_;
    ViewState state_; // as the last refresh read it
    guint tick_ = 0;
};

} // namespace yxptz::view

#endif
