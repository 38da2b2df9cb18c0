// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gio/gio.h>

#include "assets.h"
#include "body.h"
#include "reply.h"
#include "state_json.h"

namespace yxptz::view
{

// A connection, from its accept to its close.
struct Server::Link {
    enum class Phase {
        ready,   // waiting for a request; the idle time runs
        request, // its request line is in; the request time runs
        busy,    // being answered
        stream,  // an event stream
        closing, // answered 408 by the view; its end follows
        gone,    // shut down by the view; the server library closes it
    };
    MHD_Connection *connection = nullptr;
    int fd = -1;
    Phase phase = Phase::ready;
    gint64 since = 0;     // when the phase began
    bool refused = false; // beyond the connection limit: answered 503

    // Answered 408 by the view itself.
    bool timed_out() const { return phase == Phase::closing || phase == Phase::gone; }
};

// A request, from its request line to its end.
struct Server::Request {
    Link *link = nullptr;
    bool checked = false;
    const Route *route = nullptr;
    std::string path;
    bool head = false;
    std::string allow; // of a 405
    std::string body;
    bool resumed = false;         // from waiting for a reading
    std::optional<Answer> answer; // of a POST, from the worker
};

struct Server::Route {
    const char *method; // a GET route answers HEAD too
    const char *path;
    MHD_Result (Server::*handle)(MHD_Connection *connection, Request *request);
    Action action; // of a POST route
};

namespace
{

// How old a reading of the camera may be for GET /api/state.
constexpr gint64 TICK_US = 100 * 1000;
// How often the open streams are given a new reading: often enough that a
// move of another process reaches them within 100 ms.
constexpr guint STREAM_TICK_MS = 75;
// How often the view keeps its place in the control queue while queued.
constexpr guint KEEP_PLACE_MS = 100;
// How long GET /api/state waits for a reading on its way before it answers
// with the last one and its age (the camera's lock held by another
// process, say).
constexpr gint64 STATE_WAIT_US = 50 * 1000;
// How long a connection answered 408 may still send what it was sending,
// so that it reads the answer before its socket is gone.
constexpr gint64 GRACE_US = 1000 * 1000;
constexpr std::size_t MAX_BODY = 16 * 1024;
constexpr std::size_t MAX_HEAD = 64 * 1024;
// The memory of a connection: a head of 64 KiB and its parsed headers. A
// head beyond it is answered 431 by the server library itself.
constexpr std::size_t CONNECTION_MEMORY = 96 * 1024;
// Connections accepted beyond the limit, to be answered 503; more are closed
// at once.
constexpr unsigned REFUSAL_SLOTS = 64;

gint64 now()
{
    return g_get_monotonic_time();
}

bool is_loopback(const std::string &address)
{
    g_autoptr(GInetAddress) inet = g_inet_address_new_from_string(address.c_str());
    return inet && g_inet_address_get_is_loopback(inet);
}

// An absent header arrives as null and matches nothing, so a request without Host is refused. Case
// is ignored, as host names have none.
bool matches_any(const char *value, const std::vector<std::string> &allowed)
{
    return value && std::any_of(allowed.begin(), allowed.end(), [&](const std::string &one) {
               return g_ascii_strcasecmp(value, one.c_str()) == 0;
           });
}

const char *header(MHD_Connection *connection, const char *name)
{
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

int count_header(MHD_Connection *connection, const char *name)
{
    struct Count {
        const char *name;
        int count;
    } count{name, 0};
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *data, MHD_ValueKind, const char *key, const char *) {
            auto *one = static_cast<Count *>(data);
            one->count += g_ascii_strcasecmp(key, one->name) == 0;
            return MHD_YES;
        },
        &count);
    return count.count;
}

// The media type of a Content-Type, without its parameters.
std::string media_type(const char *value)
{
    if (!value)
        return {};
    std::string type(value, std::strcspn(value, ";"));
    g_strstrip(type.data());
    type.resize(std::strlen(type.c_str()));
    return type;
}

std::string seconds_text(guint ms)
{
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    return g_ascii_formatd(text, sizeof text, "%g", ms / 1000.0);
}

// The state with its age in seconds.
std::string with_age(const std::string &json, gint64 age_us)
{
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(text, sizeof text, "%.3f", static_cast<double>(age_us) / G_USEC_PER_SEC);
    return json.substr(0, json.size() - 1) + ",\"age\":" + text + "}";
}

MHD_Result queue(MHD_Connection *connection, guint status, MHD_Response *response,
                 bool close = false)
{
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result queue_answer(MHD_Connection *connection, const Answer &answer, bool close = false)
{
    return queue(connection, answer.status, json_response(answer), close);
}

// A listening socket on address:port; -1 and error when there is none.
int listen_on(GInetAddress *inet, guint port, guint *bound, GError **error)
{
    g_autoptr(GSocketAddress) address = g_inet_socket_address_new(inet, port);
    struct sockaddr_storage native {
    };
    g_socket_address_to_native(address, &native, sizeof native, nullptr);
    const int fd = socket(native.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    socklen_t size = g_socket_address_get_native_size(address);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<struct sockaddr *>(&native), size) != 0 ||
        ::listen(fd, 128) != 0 ||
        getsockname(fd, reinterpret_cast<struct sockaddr *>(&native), &size) != 0) {
        const int err = errno;
        g_set_error(error, G_IO_ERROR, g_io_error_from_errno(err), "%s", g_strerror(err));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *bound = ntohs(native.ss_family == AF_INET6
                       ? reinterpret_cast<struct sockaddr_in6 *>(&native)->sin6_port
                       : reinterpret_cast<struct sockaddr_in *>(&native)->sin_port);
    return fd;
}

} // namespace

// check runs strcmp on every path here, so none may be null; ASSET_ROUTE has a null path and must
// stay outside the table. The last field is read only by post, which calls it unconditionally.
const Server::Route Server::ROUTES[] = {
    {"GET", "/api/state", &Server::get_state, nullptr},
    {"GET", "/api/events", &Server::get_events, nullptr},
    {"POST", "/api/move", &Server::post, move},
    {"POST", "/api/continuous", &Server::post, start_continuous},
    {"POST", "/api/stop", &Server::post, stop},
    {"POST", "/api/home", &Server::post, home},
    {"POST", "/api/preset/add", &Server::post, add_preset},
    {"POST", "/api/preset/goto", &Server::post, goto_preset},
    {"POST", "/api/preset/remove", &Server::post, remove_preset},
    {"POST", "/api/control", &Server::post, control},
};

// Every asset of assets.cpp, at its own path.
const Server::Route Server::ASSET_ROUTE = {"GET", nullptr, &Server::get_asset, nullptr};

std::vector<std::string> allowed_hosts(const std::string &address, guint port)
{
    const bool v6 = address.find(':') != std::string::npos;
    std::vector<std::string> names = {v6 ? "[" + address + "]" : address};
    if (is_loopback(address))
        names.emplace_back("localhost");
    std::vector<std::string> hosts;
    for (const std::string &name : names) {
        hosts.push_back(name + ":" + std::to_string(port));
        // Browsers leave the default port out of Host and Origin, so the bare name must match as
        // well.
        if (port == 80)
            hosts.push_back(name);
    }
    return hosts;
}

// The camera is borrowed: nothing here frees it, so it must outlive the time this server listens.
Server::Server(Camera *camera, const ServerLimits &limits)
    : camera_(camera), limits_(limits), steering_{camera, {}}
{
}

Server::~Server()
{
    close();
}

bool Server::listen(const std::string &address, guint port, GError **error)
{
    g_autoptr(GInetAddress) inet = g_inet_address_new_from_string(address.c_str());
    if (!inet) {
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "'%s' is not an IP address",
                    address.c_str());
        return false;
    }
    guint bound = 0;
    const int fd = listen_on(inet, port, &bound, error);
    if (fd < 0)
        return false;
    hosts_ = allowed_hosts(address, bound);
    origins_.clear();
    for (const std::string &host : hosts_)
        origins_.push_back("http://" + host);
    url_ = "http://" + hosts_.front() + "/";

    events_ = std::make_unique<Events>(limits_.idle_timeout_ms,
                                       [this](const std::string &client) { page_gone(client); });
    refresh();

    // One thread of the server library's own, polling with poll(): it sees
    // every end of a client at once, and a connection that waits for the
    // camera or for a new state is suspended, off its list.
    const unsigned backstop_s = (limits_.idle_timeout_ms + limits_.request_timeout_ms) / 1000 + 2;
    daemon_ = MHD_start_daemon(
        MHD_USE_POLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, on_access,
        this, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT,
        limits_.max_connections + REFUSAL_SLOTS, MHD_OPTION_CONNECTION_TIMEOUT, backstop_s,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY, MHD_OPTION_NOTIFY_CONNECTION,
        on_connection, this, MHD_OPTION_URI_LOG_CALLBACK, on_uri, this, MHD_OPTION_NOTIFY_COMPLETED,
        on_completed, this, MHD_OPTION_END);
    if (!daemon_) {
        ::close(fd);
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the HTTP server did not start");
        return false;
    }
    worker_.every(STREAM_TICK_MS, [this] {
        if (events_->any())
            refresh();
    });
    worker_.every(KEEP_PLACE_MS, [this] { camera_->keep_place(); });
    worker_.start();
    // Often enough to keep the shortest time to a tenth of a second.
    const guint shortest = std::min(limits_.request_timeout_ms, limits_.idle_timeout_ms);
    check_ = g_timeout_add(std::clamp(shortest / 10, 10u, 100u), on_check, this);
    return true;
}

void Server::close()
{
    if (!daemon_)
        return;
    if (check_)
        g_source_remove(check_);
    check_ = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        if (wait_timer_)
            g_source_remove(wait_timer_);
        wait_timer_ = 0;
    }
    // A page's stream that ends now stops its move, if the worker still
    // takes the job; the camera's stop stops it anyway.
    events_->end_all();
    // What the worker still has runs before it ends and answers its
    // connections: a request waits only for a job posted to the worker.
    worker_.stop();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

// --- connections and their times -------------------------------------------

void Server::on_connection(void *data, MHD_Connection *connection, void **context,
                           MHD_ConnectionNotificationCode code)
{
    auto *self = static_cast<Server *>(data);
    const std::lock_guard<std::mutex> lock(self->mutex_);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto *link = new Link;
        link->connection = connection;
        link->fd = info->connect_fd;
        link->since = now();
        self->links_.push_back(link);
        link->refused = self->links_.size() > self->limits_.max_connections;
        *context = link;
        return;
    }
    auto *link = static_cast<Link *>(*context);
    auto &links = self->links_;
    links.erase(std::remove(links.begin(), links.end(), link), links.end());
    delete link;
    *context = nullptr;
}

void *Server::on_uri(void *data, const char *, MHD_Connection *connection)
{
    auto *self = static_cast<Server *>(data);
    auto *link = static_cast<Link *>(
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
    const std::lock_guard<std::mutex> lock(self->mutex_);
    if (link->phase == Link::Phase::ready) {
        link->phase = Link::Phase::request;
        link->since = now();
    }
    auto *request = new Request;
    request->link = link;
    return request;
}

void Server::on_completed(void *data, MHD_Connection *, void **request, MHD_RequestTerminationCode)
{
    auto *self = static_cast<Server *>(data);
    auto *one = static_cast<Request *>(*request);
    if (!one)
        return;
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        Link *link = one->link;
        if (link->phase == Link::Phase::request || link->phase == Link::Phase::busy ||
            link->phase == Link::Phase::stream) {
            link->phase = Link::Phase::ready;
            link->since = now();
        }
    }
    delete one;
    *request = nullptr;
}

// Answers 408 on a connection that the server library will not answer yet
// (its request is not in), and closes it after a grace time.
void Server::time_out_locked(Link *link, gint64 at)
{
    const bool waiting = link->phase == Link::Phase::ready;
    const std::string text = raw_answer(error_answer(
        HTTP_REQUEST_TIMEOUT, waiting ? "the request was not complete within the idle timeout of " +
                                            seconds_text(limits_.idle_timeout_ms) + " s"
                                      : "the request was not complete within " +
                                            seconds_text(limits_.request_timeout_ms) + " s"));
    send(link->fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    shutdown(link->fd, SHUT_WR);
    link->phase = Link::Phase::closing;
    link->since = at;
}

gboolean Server::on_check(gpointer data)
{
    auto *self = static_cast<Server *>(data);
    const gint64 at = now();
    const gint64 idle_us = gint64{self->limits_.idle_timeout_ms} * 1000;
    const gint64 request_us = gint64{self->limits_.request_timeout_ms} * 1000;
    std::vector<Waiter> late;
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        for (Link *link : self->links_) {
            const gint64 age = at - link->since;
            switch (link->phase) {
            case Link::Phase::ready:
                if (age >= idle_us)
                    self->time_out_locked(link, at);
                break;
            case Link::Phase::request:
                if (age >= request_us)
                    self->time_out_locked(link, at);
                break;
            case Link::Phase::closing:
                // Its reads end too: the server library sees the end and
                // closes it.
                if (age >= GRACE_US) {
                    shutdown(link->fd, SHUT_RD);
                    link->phase = Link::Phase::gone;
                }
                break;
            default:
                break;
            }
        }
        self->take_late_waiters_locked(at, &late);
    }
    for (const Waiter &waiter : late)
        MHD_resume_connection(waiter.connection);
    self->events_->check(at);
    return G_SOURCE_CONTINUE;
}

void Server::take_late_waiters_locked(gint64 at, std::vector<Waiter> *late)
{
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (at - it->since < STATE_WAIT_US) {
            ++it;
            continue;
        }
        it->request->resumed = true;
        late->push_back(*it);
        it = waiters_.erase(it);
    }
    arm_wait_timer_locked(at);
}

// The connections' check runs only every tenth of the shortest timeout: a
// timer of the waits' own ends each on time.
void Server::arm_wait_timer_locked(gint64 at)
{
    if (waiters_.empty() || wait_timer_ || closing_)
        return;
    gint64 next = G_MAXINT64;
    for (const Waiter &waiter : waiters_)
        next = std::min(next, waiter.since + STATE_WAIT_US);
    const auto ms = static_cast<guint>(std::max<gint64>(0, next - at + 999) / 1000);
    wait_timer_ = g_timeout_add(ms, on_state_wait, this);
}

gboolean Server::on_state_wait(gpointer data)
{
    auto *self = static_cast<Server *>(data);
    std::vector<Waiter> late;
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        self->wait_timer_ = 0;
        self->take_late_waiters_locked(now(), &late);
    }
    for (const Waiter &waiter : late)
        MHD_resume_connection(waiter.connection);
    return G_SOURCE_REMOVE;
}

// --- the checks, once for each request, before its body is read -------------

MHD_Result Server::on_access(void *data, MHD_Connection *connection, const char *url,
                             const char *method, const char *, const char *upload, size_t *size,
                             void **context)
{
    auto *self = static_cast<Server *>(data);
    auto *request = static_cast<Request *>(*context);
    if (!request->checked) {
        request->checked = true;
        Answer refusal;
        request->route = self->check(connection, request, url, method, &refusal);
        if (!request->route) {
            MHD_Response *response = json_response(refusal);
            if (!request->allow.empty())
                MHD_add_response_header(response, "Allow", request->allow.c_str());
            return queue(connection, refusal.status, response, true);
        }
        return MHD_YES;
    }
    if (*size) {
        request->body.append(upload, *size);
        *size = 0;
        return MHD_YES;
    }
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        Link *link = request->link;
        if (link->timed_out())
            return MHD_NO;
        if (link->phase == Link::Phase::request)
            link->phase = Link::Phase::busy;
    }
    return (self->*request->route->handle)(connection, request);
}

// The request's route, or nullptr with the refusal.
const Server::Route *Server::check(MHD_Connection *connection, Request *request, const char *url,
                                   const char *method, Answer *refusal)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (request->link->refused) {
            *refusal = error_answer(HTTP_SERVICE_UNAVAILABLE,
                                    "too many connections are open (" +
                                        std::to_string(limits_.max_connections) + ")");
            return nullptr;
        }
    }
    auto refuse = [&](guint status, const std::string &message) -> const Route * {
        *refusal = error_answer(status, message);
        return nullptr;
    };
    const MHD_ConnectionInfo *size =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (size && size->header_size > MAX_HEAD)
        return refuse(HTTP_HEAD_TOO_LARGE,
                      "the request head is larger than " + std::to_string(MAX_HEAD) + " bytes");

    // A page of another site reaches this server only through a name that
    // is not its address (DNS rebinding): answer the bound address alone.
    // A target in absolute form names its host itself, in place of Host.
    std::string path = url;
    const bool absolute =
        g_ascii_strncasecmp(url, "http://", 7) == 0 || g_ascii_strncasecmp(url, "https://", 8) == 0;
    if (count_header(connection, "Host") > 1)
        return refuse(HTTP_BAD_REQUEST, "the request has more than one Host header");
    if (absolute) {
        const std::string rest = path.substr(path.find("//") + 2);
        const auto slash = rest.find('/');
        const std::string authority = rest.substr(0, slash);
        path = slash == std::string::npos ? "/" : rest.substr(slash);
        if (!matches_any(authority.c_str(), hosts_) || g_ascii_strncasecmp(url, "http:", 5) != 0)
            return refuse(HTTP_FORBIDDEN, "the request's target must name http://" +
                                              hosts_.front() + " (this server's address)");
    } else if (!matches_any(header(connection, "Host"), hosts_)) {
        return refuse(HTTP_FORBIDDEN,
                      "the Host header must be " + hosts_.front() + " (this server's address)");
    }
    const char *origin = header(connection, "Origin");
    if (origin && !matches_any(origin, origins_))
        return refuse(HTTP_FORBIDDEN, std::string("requests from ") + origin + " are not accepted");
    if (header(connection, "Upgrade"))
        return refuse(HTTP_BAD_REQUEST, "this server upgrades no connection");
    const char *coding = header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    const bool chunked = coding && g_ascii_strcasecmp(coding, "chunked") == 0;
    if (coding && !chunked)
        return refuse(HTTP_NOT_IMPLEMENTED,
                      std::string("the transfer coding \"") + coding + "\" is not supported");

    const Route *route = nullptr;
    for (const Route &one : ROUTES) {
        if (path == one.path)
            route = &one;
    }
    if (!route && find_asset(path.c_str()))
        route = &ASSET_ROUTE;
    if (!route)
        return refuse(HTTP_NOT_FOUND, "no such page: " + path);
    const bool post = std::strcmp(route->method, "POST") == 0;
    request->head = std::strcmp(method, "HEAD") == 0;
    if (post ? std::strcmp(method, "POST") != 0 : !(request->head || !std::strcmp(method, "GET"))) {
        request->allow = post ? "POST" : "GET, HEAD";
        *refusal =
            error_answer(HTTP_METHOD_NOT_ALLOWED, std::string(method) + " is not accepted on " +
                                                      path + "; use " + route->method);
        return nullptr;
    }
    request->path = path;
    if (!post)
        return route;

    // A state-changing request is JSON: a form of another page cannot send
    // that without the browser asking first, which this server never allows.
    if (media_type(header(connection, MHD_HTTP_HEADER_CONTENT_TYPE)) != "application/json")
        return refuse(HTTP_UNSUPPORTED_MEDIA_TYPE, "send the request as application/json");
    const char *length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (chunked || !length)
        return refuse(HTTP_LENGTH_REQUIRED, "give the body's Content-Length");
    // The server library has read it as plain digits.
    if (g_ascii_strtoull(length, nullptr, 10) > MAX_BODY)
        return refuse(HTTP_CONTENT_TOO_LARGE,
                      "the body is larger than " + std::to_string(MAX_BODY) + " bytes");
    return route;
}

// --- the routes --------------------------------------------------------------

// The last reading when it is fresh, or when the camera is slow to give a
// new one; otherwise the reading that a read on the worker brings.
MHD_Result Server::get_state(MHD_Connection *connection, Request *request)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const gint64 at = now();
    const bool fresh = have_reading_ && at - read_at_ < TICK_US;
    if (!fresh && !closing_ && !request->resumed) {
        if (!reading_)
            start_read_locked();
        if (!read_failed_ && reading_) {
            MHD_suspend_connection(connection);
            waiters_.push_back({connection, request, at});
            arm_wait_timer_locked(at);
            return MHD_YES;
        }
    }
    const std::string json = with_age(state_json_, at - read_at_);
    lock.unlock();
    return queue(connection, HTTP_OK, new_response("application/json", json.data(), json.size()));
}

void Server::start_read_locked()
{
    reading_ = worker_.post([this] { refresh(); });
}

MHD_Result Server::get_events(MHD_Connection *connection, Request *request)
{
    if (request->head)
        return queue(connection, HTTP_OK, new_response("text/event-stream", "", 0));
    std::unique_lock<std::mutex> lock(mutex_);
    // A stream opened once the streams were ended would stay suspended,
    // and the server library stops only without suspended connections.
    if (closing_) {
        lock.unlock();
        return queue_answer(connection,
                            error_answer(HTTP_SERVICE_UNAVAILABLE, "the view is closing"));
    }
    const std::string state = state_json_;
    MHD_Response *response = events_->open(connection, request->link->fd, state);
    if (!response) {
        lock.unlock();
        return queue_answer(connection,
                            error_answer(HTTP_SERVICE_UNAVAILABLE, "too many pages are open"));
    }
    request->link->phase = Link::Phase::stream;
    // The streams are read on the worker's tick; a stream opens on a
    // reading that may be old.
    if (!reading_ && now() - read_at_ >= TICK_US)
        start_read_locked();
    lock.unlock();
    return queue(connection, HTTP_OK, response);
}

MHD_Result Server::get_asset(MHD_Connection *connection, Request *request)
{
    MHD_Response *response = asset_response(*find_asset(request->path.c_str()));
    if (!response)
        return queue_answer(connection,
                            error_answer(HTTP_NOT_FOUND, "no such page: " + request->path));
    return queue(connection, HTTP_OK, response);
}

MHD_Result Server::post(MHD_Connection *connection, Request *request)
{
    if (request->answer)
        return queue_answer(connection, *request->answer);
    auto body = std::make_shared<Body>(request->body);
    if (!body->ok())
        return queue_answer(connection, error_answer(HTTP_BAD_REQUEST, body->problem()));
    const std::lock_guard<std::mutex> lock(mutex_);
    // Off the server's thread until the camera has answered.
    MHD_suspend_connection(connection);
    const Action action = request->route->action;
    const bool posted = !closing_ && worker_.post([this, connection, request, body, action] {
        const Answer answer = action(steering_, *body);
        // The pages see the outcome at once, a refusal's holder included.
        refresh();
        {
            const std::lock_guard<std::mutex> done(mutex_);
            request->answer = answer;
        }
        MHD_resume_connection(connection);
    });
    if (!posted) {
        request->answer = error_answer(HTTP_SERVICE_UNAVAILABLE, "the view is closing");
        MHD_resume_connection(connection);
    }
    return MHD_YES;
}

// The page that holds a continuous move is gone: nobody will release the
// button, so the move stops here.
void Server::page_gone(const std::string &client)
{
    worker_.post([this, client] {
        if (client.empty() || client != steering_.continuous_owner)
            return;
        steering_.continuous_owner.clear();
        if (camera_->continuous_running())
            camera_->stop_continuous(true, true, nullptr);
    });
}

void Server::refresh()
{
    ViewState state = camera_->read_state();
    // A read that failed (the camera's lock held by another process, say)
    // keeps the last reading, with the camera's message.
    const bool failed = !state.has_position && !state.error.empty();
    std::string changed;
    std::vector<Waiter> waiters;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        reading_ = false;
        if (failed && have_reading_) {
            const std::string error = state.error;
            state = state_;
            state.error = error;
        }
        if (!have_reading_ || state != state_) {
            state_ = std::move(state);
            state_json_ = state_json(state_);
            changed = state_json_;
        }
        have_reading_ = true;
        read_failed_ = failed;
        if (!failed)
            read_at_ = now();
        waiters.swap(waiters_);
        for (const Waiter &waiter : waiters)
            waiter.request->resumed = true;
    }
    for (const Waiter &waiter : waiters)
        MHD_resume_connection(waiter.connection);
    if (!changed.empty())
        events_->publish(changed);
}

} // namespace yxptz::view
