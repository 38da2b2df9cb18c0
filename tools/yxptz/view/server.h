// The view's HTTP side on libsoup: the page and its assets, the camera's
// state as JSON and as a stream of Server-Sent Events, and the requests that
// steer the camera.
#ifndef YXPTZ_VIEW_SERVER_H
#define YXPTZ_VIEW_SERVER_H

#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "camera.h"

namespace yxptz::view
{

// The Host values a request may carry for a server bound to address:port:
// the address (in brackets for IPv6) with the port, localhost with the port
// for a loopback address, and each without the port when it is 80.
std::vector<std::string> allowed_hosts(const std::string &address, guint port);

class Server
{
  public:
    explicit Server(Camera *camera);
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

    struct Stream;

  private:
    static void on_started(SoupServer *, SoupServerMessage *msg, gpointer);
    static void on_early(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                         gpointer self);
    static void on_request(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                           gpointer self);
    static void on_stream_finished(SoupServerMessage *msg, gpointer self);
    static gboolean on_tick(gpointer self);
    static gboolean on_keep_alive(gpointer self);

    bool check_headers(SoupServerMessage *msg, const char *path);
    void answer_state(SoupServerMessage *msg);
    void serve_asset(SoupServerMessage *msg, const char *path);
    void open_stream(SoupServerMessage *msg);
    void handle_post(SoupServerMessage *msg, const char *path);
    void send(Stream *stream, const std::string &text);
    void broadcast(const std::string &text);

    Camera *camera_;
    SoupServer *server_ = nullptr;
    GResource *resource_ = nullptr;
    std::string url_;
    std::vector<std::string> hosts_;
    std::vector<std::string> origins_;
    ViewState state_; // as the last refresh read it
    std::vector<std::unique_ptr<Stream>> streams_;
    std::string continuous_owner_; // the stream whose page runs a continuous move
    guint tick_ = 0;
    guint keep_alive_ = 0;
};

} // namespace yxptz::view

#endif
