// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's HTTP side on libmicrohttpd: the connections' times and limit,
// the checks every request passes, the route table, the camera's state as
// JSON and as a stream of events, and the requests that steer the camera.
// HTTP is served on the server library's thread and never waits for the
// camera: every camera call runs on the worker's thread.
#ifndef YXPTZ_VIEW_SERVER_H
#define YXPTZ_VIEW_SERVER_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <microhttpd.h>

#include "api.h"
#include "camera.h"
#include "events.h"
#include "server_limits.h"
#include "worker.h"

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
    // Closes every connection and ends the worker.
    void close();

    struct Link;
    struct Request;
    struct Route;

  private:
    struct Waiter;
    static const Route ROUTES[];
    static const Route ASSET_ROUTE;

    static void on_connection(void *self, MHD_Connection *connection, void **context,
                              MHD_ConnectionNotificationCode code);
    static void *on_uri(void *self, const char *uri, MHD_Connection *connection);
    static void on_completed(void *self, MHD_Connection *connection, void **request,
                             MHD_RequestTerminationCode code);
    static MHD_Result on_access(void *self, MHD_Connection *connection, const char *url,
                                const char *method, const char *version, const char *data,
                                size_t *size, void **request);
    static gboolean on_check(gpointer self);
    static gboolean on_state_wait(gpointer self);

    const Route *check(MHD_Connection *connection, Request *request, const char *url,
                       const char *method, Answer *refusal);
    MHD_Result get_state(MHD_Connection *connection, Request *request);
    MHD_Result get_events(MHD_Connection *connection, Request *request);
    MHD_Result get_asset(MHD_Connection *connection, Request *request);
    MHD_Result post(MHD_Connection *connection, Request *request);

    // Reads the camera's state and sends it to every open stream when it
    // differs from the last; on the worker.
    void refresh();
    void start_read_locked();
    // Moves the GETs that have waited their time for a reading to late;
    // the timer of the waits is then set for the others.
    void take_late_waiters_locked(gint64 now, std::vector<Waiter> *late);
    void arm_wait_timer_locked(gint64 now);
    void time_out_locked(Link *link, gint64 now);
    void page_gone(const std::string &client);

    Camera *camera_;
    ServerLimits limits_;
    Worker worker_;
    std::unique_ptr<Events> events_;
    Steering steering_; // the worker's
    MHD_Daemon *daemon_ = nullptr;
    std::string url_;
    std::vector<std::string> hosts_;
    std::vector<std::string> origins_;
    guint check_ = 0;

    // Shared by the server's thread, the worker and the checks.
    std::mutex mutex_;
    std::vector<Link *> links_;
    ViewState state_;        // the last reading
    std::string state_json_; // of it
    bool have_reading_ = false;
    gint64 read_at_ = 0;       // when it was read
    bool read_failed_ = false; // the last read failed (the camera's lock held, say)
    bool reading_ = false;     // a read is on the worker
    struct Waiter {
        MHD_Connection *connection;
        Request *request;
        gint64 since;
    };
    std::vector<Waiter> waiters_; // GET /api/state while a read is on its way
    guint wait_timer_ = 0;        // ends the oldest waiter's wait, on the main loop
    bool closing_ = false;
};

} // namespace yxptz::view

#endif
