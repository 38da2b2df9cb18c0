// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "connections.h"

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>

#include "json.h"
#include "stream.h"

namespace yxptz::view
{
namespace
{

// How long a refused connection may still send what it was sending, so
// that it reads the answer before the socket is gone.
constexpr guint GRACE_MS = 1000;

// Newer than libsoup 3.2's list of statuses.
constexpr guint STATUS_HEAD_TOO_LARGE = 431;

// Names a connection on the remote address that it was accepted with:
// libsoup hands that same object back for each of its requests.
GQuark connection_quark()
{
    return g_quark_from_static_string("yxptz-view-connection");
}

// A whole answer of the view's own, for a request that libsoup never sees
// to its end: a JSON error, and the connection closes.
std::string refusal(guint status, const std::string &message)
{
    Json json;
    json.begin_object().begin_object("error").string("message", message).end_object().end_object();
    const std::string &body = json.text();
    const char *phrase = status == STATUS_HEAD_TOO_LARGE ? "Request Header Fields Too Large"
                                                         : soup_status_get_phrase(status);
    return "HTTP/1.1 " + std::to_string(status) + " " + phrase +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\nCache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\n\r\n" +
           body;
}

// Sends what fits at once: the answers are short and go first on a new
// connection or one that is still reading its request.
void send_now(GSocket *socket, const std::string &text)
{
    g_socket_send_with_blocking(socket, text.data(), text.size(), FALSE, nullptr, nullptr);
}

// Reads and drops what the socket holds; true at its end (or a failure,
// which ends it too).
bool drain(GSocket *socket)
{
    char scratch[4096];
    for (;;) {
        g_autoptr(GError) error = nullptr;
        const gssize n =
            g_socket_receive_with_blocking(socket, scratch, sizeof scratch, FALSE, nullptr, &error);
        if (n == 0)
            return true;
        if (n < 0)
            return !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    }
}

std::string seconds_text(guint ms)
{
    char text[32];
    g_snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

} // namespace

// One accepted connection, from the socket's accept until libsoup lets go of
// its stream.
class Connection final : public StreamOwner
{
  public:
    Connection(Connections *owner, GSocketConnection *base, GSocketAddress *remote)
        : owner_(owner), base_(G_SOCKET_CONNECTION(g_object_ref(base))),
          socket_(g_socket_connection_get_socket(base)),
          remote_(G_SOCKET_ADDRESS(g_object_ref(remote)))
    {
        g_object_set_qdata(G_OBJECT(remote_), connection_quark(), this);
        wait_for_request();
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection()
    {
        forget();
        g_object_unref(remote_);
        g_object_unref(base_);
    }

    static Connection *of(SoupServerMessage *msg)
    {
        GSocketAddress *remote = soup_server_message_get_remote_address(msg);
        return remote ? static_cast<Connection *>(
                            g_object_get_qdata(G_OBJECT(remote), connection_quark()))
                      : nullptr;
    }

    GIOStream *open_stream()
    {
        stream_ = owned_stream_new(G_IO_STREAM(base_), this);
        return stream_;
    }

    // Nothing of the view's runs for this connection any more: reads go
    // straight to the socket.
    void forget()
    {
        clear_timer();
        clear_watch();
        if (stream_)
            owned_stream_forget_owner(stream_);
        stream_ = nullptr;
        g_object_set_qdata(G_OBJECT(remote_), connection_quark(), nullptr);
    }

    // libsoup has the whole head of a request: the rest is its body.
    void head_read() { head_read_ = true; }
    // The request is read: the view answers it, however long that takes.
    void request_read()
    {
        if (phase_ == Phase::request)
            phase_ = Phase::busy;
        clear_timer();
    }
    // The answer is out; on a kept-alive connection the next request may come.
    void request_finished()
    {
        clear_watch();
        served_ = true;
        if (phase_ == Phase::busy || phase_ == Phase::request)
            wait_for_request();
    }

    // Ends the connection: libsoup reads the end of the socket, or fails to
    // write to it, and closes it.
    void shut_down() { g_socket_shutdown(socket_, TRUE, TRUE, nullptr); }

    void watch_end(std::function<void()> gone)
    {
        clear_watch();
        gone_ = std::move(gone);
        watch_ = g_socket_create_source(
            socket_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
        g_source_set_callback(watch_, G_SOURCE_FUNC(on_readable), this, nullptr);
        g_source_attach(watch_, nullptr);
    }

    void limit_send_buffer(int bytes)
    {
        g_socket_set_option(socket_, SOL_SOCKET, SO_SNDBUF, bytes, nullptr);
    }

    gssize read(GInputStream *input, void *buffer, gsize count, bool blocking,
                GCancellable *cancellable, GError **error) override
    {
        switch (phase_) {
        case Phase::ended:
        case Phase::gone:
            return 0;
        case Phase::refusing:
            if (drain(socket_))
                return 0;
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "refused");
            return -1;
        case Phase::waiting:
            return read_first(input, buffer, count, blocking, cancellable, error);
        case Phase::request:
            if (!head_read_) {
                // libsoup drops a longer head without an answer: the view
                // answers before libsoup has read that much.
                if (head_bytes_ >= MAX_HEAD) {
                    refuse(STATUS_HEAD_TOO_LARGE, "the request head is larger than " +
                                                      std::to_string(MAX_HEAD) + " bytes");
                    return read(input, buffer, count, blocking, cancellable, error);
                }
                count = std::min(count, MAX_HEAD - head_bytes_);
            }
            break;
        case Phase::busy:
            break;
        }
        const gssize n = g_pollable_stream_read(input, buffer, count, blocking, cancellable, error);
        if (n > 0 && !head_read_)
            head_bytes_ += static_cast<gsize>(n);
        return n;
    }

    void closed() override
    {
        clear_timer();
        clear_watch();
        if (phase_ != Phase::gone) {
            phase_ = Phase::gone;
            owner_->closed(this);
        }
    }

    void released() override
    {
        stream_ = nullptr; // being finalized
        owner_->released(this);
    }

  private:
    enum class Phase {
        waiting,  // for the first byte of a request
        request,  // reading one, within the request timeout
        busy,     // answering it
        refusing, // answered by the view itself; reads are dropped
        ended,    // the client has gone; libsoup is told so
        gone,     // closed
    };

    gssize read_first(GInputStream *input, void *buffer, gsize count, bool blocking,
                      GCancellable *cancellable, GError **error)
    {
        const gssize n = g_pollable_stream_read(input, buffer, count, blocking, cancellable, error);
        if (n > 0) {
            phase_ = Phase::request;
            head_read_ = false;
            head_bytes_ = static_cast<gsize>(n);
            set_timer(owner_->limits_.request_timeout_ms, on_request_timeout);
        } else if (n == 0 && served_ && count > 0) {
            // libsoup 3.2 keeps a kept-alive connection that ends between
            // requests open and referenced for ever, but closes and frees
            // one that ends inside a request head: it is given the end of
            // a head that has begun.
            phase_ = Phase::ended;
            static_cast<char *>(buffer)[0] = 'X';
            return 1;
        }
        return n;
    }

    void wait_for_request()
    {
        phase_ = Phase::waiting;
        set_timer(owner_->limits_.idle_timeout_ms, on_idle_timeout);
    }

    // Answers the request in place of libsoup, which has not begun to
    // answer (its head is not read yet), and drops the rest of it.
    void refuse(guint status, const std::string &message)
    {
        send_now(socket_, refusal(status, message));
        g_socket_shutdown(socket_, FALSE, TRUE, nullptr);
        phase_ = Phase::refusing;
        set_timer(GRACE_MS, on_grace_over);
    }

    void set_timer(guint ms, GSourceFunc callback)
    {
        clear_timer();
        timer_ = g_timeout_add(ms, callback, this);
    }
    void clear_timer()
    {
        if (timer_)
            g_source_remove(timer_);
        timer_ = 0;
    }

    void clear_watch()
    {
        if (watch_) {
            g_source_destroy(watch_);
            g_source_unref(watch_);
        }
        watch_ = nullptr;
        gone_ = nullptr;
    }

    // The client sends nothing while it is answered: what it sends now is
    // its end, or the next request, which libsoup reads in its time.
    static gboolean on_readable(GSocket *, GIOCondition, gpointer data)
    {
        auto *self = static_cast<Connection *>(data);
        char byte = 0;
        const ssize_t n = recv(g_socket_get_fd(self->socket_), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return G_SOURCE_CONTINUE;
        const std::function<void()> gone = n > 0 ? nullptr : self->gone_;
        self->clear_watch();
        if (gone)
            gone();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_request_timeout(gpointer data)
    {
        auto *self = static_cast<Connection *>(data);
        self->timer_ = 0;
        if (self->head_read_) {
            // libsoup may have begun an answer: the connection just ends.
            self->shut_down();
        } else {
            self->refuse(SOUP_STATUS_REQUEST_TIMEOUT,
                         "the request was not complete within " +
                             seconds_text(self->owner_->limits_.request_timeout_ms) + " s");
        }
        return G_SOURCE_REMOVE;
    }

    static gboolean on_idle_timeout(gpointer data)
    {
        auto *self = static_cast<Connection *>(data);
        self->timer_ = 0;
        self->shut_down();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_grace_over(gpointer data)
    {
        auto *self = static_cast<Connection *>(data);
        self->timer_ = 0;
        self->shut_down();
        return G_SOURCE_REMOVE;
    }

    Connections *owner_;
    GSocketConnection *base_;
    GSocket *socket_;
    GSocketAddress *remote_;
    GIOStream *stream_ = nullptr; // held by libsoup, not by the connection
    Phase phase_ = Phase::waiting;
    bool served_ = false;    // a request was answered: the connection is kept alive
    bool head_read_ = false; // of the request being read
    gsize head_bytes_ = 0;   // read of its head so far
    guint timer_ = 0;
    GSource *watch_ = nullptr; // for the client's end during a long answer
    std::function<void()> gone_;
};

Connections::Connections(SoupServer *server, const ServerLimits &limits)
    : server_(server), limits_(limits)
{
    handlers_[0] = g_signal_connect(server_, "request-started", G_CALLBACK(on_started), this);
    handlers_[1] = g_signal_connect(server_, "request-read", G_CALLBACK(on_read), this);
    handlers_[2] = g_signal_connect(server_, "request-finished", G_CALLBACK(on_finished), this);
}

Connections::~Connections()
{
    stop();
    for (const gulong handler : handlers_)
        g_signal_handler_disconnect(server_, handler);
}

bool Connections::listen(GInetAddress *address, guint port, guint *bound, GError **error)
{
    if (!give_libsoup_a_listener(error))
        return false;
    g_autoptr(GSocketAddress) wanted =
        g_inet_socket_address_new(address, static_cast<guint16>(port));
    g_autoptr(GSocketAddress) effective = nullptr;
    service_ = g_socket_service_new();
    // Connections that come at once wait for their accept, not for the
    // client's retry a second or more later (GLib's default is 10).
    g_socket_listener_set_backlog(G_SOCKET_LISTENER(service_), SOMAXCONN);
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, &effective, error))
        return false;
    *bound = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
    g_socket_service_start(service_);
    return true;
}

// libsoup 3.2 keeps a connection alive after an answer only while it has a
// listener of its own. It gets one that nobody can reach: a Unix socket
// whose name is removed at once.
bool Connections::give_libsoup_a_listener(GError **error)
{
    g_autofree gchar *dir = g_dir_make_tmp("yxptz-view-XXXXXX", error);
    if (!dir)
        return false;
    g_autofree gchar *path = g_build_filename(dir, "unreachable", nullptr);
    g_autoptr(GSocket) socket =
        g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, error);
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path);
    const bool listening =
        socket && g_socket_bind(socket, address, FALSE, error) && g_socket_listen(socket, error);
    g_unlink(path);
    g_rmdir(dir);
    return listening && soup_server_listen_socket(server_, socket,
                                                  static_cast<SoupServerListenOptions>(0), error);
}

void Connections::stop()
{
    if (service_) {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_clear_object(&service_);
    }
    for (const auto &connection : connections_)
        connection->forget();
    connections_.clear();
    open_ = 0;
}

void Connections::close(SoupServerMessage *msg)
{
    if (Connection *connection = Connection::of(msg))
        connection->shut_down();
}

void Connections::watch_end(SoupServerMessage *msg, std::function<void()> gone)
{
    if (Connection *connection = Connection::of(msg))
        connection->watch_end(std::move(gone));
}

void Connections::limit_send_buffer(SoupServerMessage *msg, int bytes)
{
    if (Connection *connection = Connection::of(msg))
        connection->limit_send_buffer(bytes);
}

gboolean Connections::on_incoming(GSocketService *, GSocketConnection *connection, GObject *,
                                  gpointer self)
{
    static_cast<Connections *>(self)->accept(connection);
    return TRUE;
}

void Connections::accept(GSocketConnection *socket_connection)
{
    GSocket *socket = g_socket_connection_get_socket(socket_connection);
    if (open_ >= limits_.max_connections) {
        send_now(socket, refusal(SOUP_STATUS_SERVICE_UNAVAILABLE,
                                 "too many connections are open (" +
                                     std::to_string(limits_.max_connections) + ")"));
        g_socket_shutdown(socket, FALSE, TRUE, nullptr);
        drain(socket); // a request that is here already does not turn the close into a reset
        g_io_stream_close(G_IO_STREAM(socket_connection), nullptr, nullptr);
        return;
    }
    g_autoptr(GSocketAddress) local =
        g_socket_connection_get_local_address(socket_connection, nullptr);
    g_autoptr(GSocketAddress) remote =
        g_socket_connection_get_remote_address(socket_connection, nullptr);
    if (!local || !remote) {
        g_io_stream_close(G_IO_STREAM(socket_connection), nullptr, nullptr);
        return;
    }
    // An answer's head and body go out at once, not after the client's
    // delayed acknowledgement of the head.
    g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
    connections_.push_back(std::make_unique<Connection>(this, socket_connection, remote));
    Connection *connection = connections_.back().get();
    ++open_;
    g_autoptr(GIOStream) stream = connection->open_stream();
    if (!soup_server_accept_iostream(server_, stream, local, remote, nullptr))
        g_io_stream_close(stream, nullptr, nullptr);
}

void Connections::closed(Connection *)
{
    --open_;
}

void Connections::released(Connection *connection)
{
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [&](const auto &one) { return one.get() == connection; });
    if (found != connections_.end())
        connections_.erase(found);
}

void Connections::on_started(SoupServer *, SoupServerMessage *msg, gpointer)
{
    g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage *message, gpointer) {
                         if (Connection *connection = Connection::of(message))
                             connection->head_read();
                     }),
                     nullptr);
}

void Connections::on_read(SoupServer *, SoupServerMessage *msg, gpointer)
{
    if (Connection *connection = Connection::of(msg))
        connection->request_read();
}

void Connections::on_finished(SoupServer *, SoupServerMessage *msg, gpointer)
{
    if (Connection *connection = Connection::of(msg))
        connection->request_finished();
}

} // namespace yxptz::view
