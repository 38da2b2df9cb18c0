// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "server.h"

#include <algorithm>
#include <cstring>

#include "assets.h"
#include "body.h"
#include "reply.h"
#include "state_json.h"

namespace yxptz::view
{
namespace
{

// Serves the camera over HTTP: listen sets up libsoup, the connections, the event streams and a
// timer, and close takes them down again. Each request first meets on_early, where check either
// answers with a refusal or stores a route on the message; on_request then calls that route's
// handler. POST handlers run an action on the shared steering_ and then call refresh. refresh,
// which the timer calls too, compares the camera with state_ and publishes differences to the
// streams. When a stream ends, page_gone stops the continuous move its page held.
constexpr guint TICK_MS = 100;
// Compared with the declared Content-Length: 16384 bytes pass, 16385 get 413.
constexpr goffset MAX_BODY = 16 * 1024;
constexpr const char *ROUTE_KEY = "yxptz-view-route";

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

bool is_get(const char *method)
{
    return std::strcmp(method, SOUP_METHOD_GET) == 0 || std::strcmp(method, SOUP_METHOD_HEAD) == 0;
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

// On failure, whatever was already created stays in the members until close, which copes with a
// half-started server because it tests each part.
bool Server::listen(const std::string &address, guint port, GError **error)
{
    g_autoptr(GInetAddress) inet = g_inet_address_new_from_string(address.c_str());
    if (!inet) {
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "'%s' is not an IP address",
                    address.c_str());
        return false;
    }
    server_ = soup_server_new("server-header", "yxptz-view", nullptr);
    connections_ = std::make_unique<Connections>(server_, limits_);
    guint bound = 0;
    if (!connections_->listen(inet, port, &bound, error))
        return false;

    // Uses bound, not port: with port 0 the system picks the number, and clients send that one in
    // Host.
    hosts_ = allowed_hosts(address, bound);
    origins_.clear();
    for (const std::string &host : hosts_)
        origins_.push_back("http://" + host);
    url_ = "http://" + hosts_.front() + "/";

    events_ = std::make_unique<Events>(connections_.get(),
                                       [this](const std::string &client) { page_gone(client); });
    g_signal_connect(server_, "request-started", G_CALLBACK(on_started), nullptr);
    // Early handlers run once the headers are in, ordinary ones after the body. The null path
    // makes both apply to every path.
    soup_server_add_early_handler(server_, nullptr, on_early, this, nullptr);
    soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
    // Read before the timer starts, so that the first event stream opens with a real state and the
    // first tick has something to compare with.
    state_ = camera_->read_state();
    tick_ = g_timeout_add(TICK_MS, on_tick, this);
    return true;
}

// The order matters. The timer goes first, since refresh uses events_. Events goes before
// Connections, to which it keeps a plain pointer, and ends its streams without calling page_gone.
// Connections outlives the disconnect, during which libsoup closes the connections it tracks, and
// the server goes last. Members are left null or zero, so a second call, such as the destructor's,
// does nothing.
void Server::close()
{
    if (tick_)
        g_source_remove(tick_);
    tick_ = 0;
    events_.reset();
    if (connections_)
        connections_->stop();
    if (server_)
        soup_server_disconnect(server_);
    connections_.reset();
    g_clear_object(&server_);
}

// --- the checks, once for each request, before its body is read -------------------

void Server::on_started(SoupServer *, SoupServerMessage *msg, gpointer)
{
    // What a request that is not HTTP gets: libsoup answers it before any
    // handler runs, with this body. Every handler replaces it.
    static constexpr const char *MALFORMED =
        "{\"error\":{\"message\":\"the request is not one of HTTP/1.1\"}}";
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_STATIC, MALFORMED,
                                     std::strlen(MALFORMED));
}

// A plain pointer with no destroy function is enough for the route, because routes are static and
// outlive every message.
void Server::on_early(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                      gpointer self)
{
    // The route goes with the message to on_request.
    if (const Route *route = static_cast<Server *>(self)->check(msg, path))
        g_object_set_data(G_OBJECT(msg), ROUTE_KEY, const_cast<Route *>(route));
}

// The request's route, or nullptr after answering with the refusal.
const Server::Route *Server::check(SoupServerMessage *msg, const char *path)
{
    SoupMessageHeaders *headers = soup_server_message_get_request_headers(msg);
    const char *method = soup_server_message_get_method(msg);
    const char *origin = soup_message_headers_get_one(headers, "Origin");

    // A page of another site reaches this server only through a name that
    // is not its address (DNS rebinding): answer the bound address alone.
    if (!matches_any(soup_message_headers_get_one(headers, "Host"), hosts_)) {
        respond_early_error(msg, SOUP_STATUS_FORBIDDEN,
                            "the Host header must be " + hosts_.front() +
                                " (this server's address)");
        return nullptr;
    }
    // A missing Origin is accepted, since ordinary navigation and command-line clients send none.
    // The literal "null" that browsers send for opaque origins is refused.
    if (origin && !matches_any(origin, origins_)) {
        respond_early_error(msg, SOUP_STATUS_FORBIDDEN,
                            std::string("requests from ") + origin + " are not accepted");
        return nullptr;
    }
    if (soup_message_headers_get_one(headers, "Upgrade")) {
        respond_early_error(msg, SOUP_STATUS_BAD_REQUEST, "this server upgrades no connection");
        return nullptr;
    }

    const Route *route = nullptr;
    // The match is exact: "/api/state/" is not "/api/state" and falls through to the assets. Table
    // entries win over an asset of the same path.
    for (const Route &one : ROUTES) {
        if (std::strcmp(one.path, path) == 0)
            route = &one;
    }
    if (!route && find_asset(path))
        route = &ASSET_ROUTE;
    if (!route) {
        respond_early_error(msg, SOUP_STATUS_NOT_FOUND, std::string("no such page: ") + path);
        return nullptr;
    }
    const bool post = std::strcmp(route->method, "POST") == 0;
    // HEAD /api/state passes as a GET, while GET /api/move gets 405 with "Allow: POST".
    if (post ? std::strcmp(method, SOUP_METHOD_POST) != 0 : !is_get(method)) {
        soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow",
                                     post ? "POST" : "GET, HEAD");
        respond_early_error(msg, SOUP_STATUS_METHOD_NOT_ALLOWED,
                            std::string(method) + " is not accepted on " + path + "; use " +
                                route->method);
        return nullptr;
    }
    if (!post)
        return route;

    // A state-changing request is JSON: a form of another page cannot send
    // that without the browser asking first, which this server never allows.
    const char *type = soup_message_headers_get_content_type(headers, nullptr);
    // libsoup returns the type without its parameters, so "application/json; charset=utf-8" passes
    // too.
    if (!type || g_ascii_strcasecmp(type, "application/json") != 0) {
        respond_early_error(msg, SOUP_STATUS_UNSUPPORTED_MEDIA_TYPE,
                            "send the request as application/json");
        return nullptr;
    }
    // A chunked body has no length to judge in advance, so the size check below depends on this
    // one.
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        respond_early_error(msg, SOUP_STATUS_LENGTH_REQUIRED, "give the body's Content-Length");
        return nullptr;
    }
    if (soup_message_headers_get_content_length(headers) > MAX_BODY) {
        respond_early_error(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE,
                            "the body is larger than " + std::to_string(MAX_BODY) + " bytes");
        return nullptr;
    }
    return route;
}

// --- the routes ---------------------------------------------------------------------

void Server::on_request(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                        gpointer self)
{
    // An early check has answered, or passed the request with its route.
    if (soup_server_message_get_status(msg) != 0)
        return;
    const auto *route = static_cast<const Route *>(g_object_get_data(G_OBJECT(msg), ROUTE_KEY));
    if (!route) {
        respond(msg,
                error_answer(SOUP_STATUS_INTERNAL_SERVER_ERROR, "the request was not checked"));
        return;
    }
    auto *server = static_cast<Server *>(self);
    (server->*route->handle)(msg, path, *route);
}

// The state as it is now, not as the last tick read it.
void Server::get_state(SoupServerMessage *msg, const char *, const Route &)
{
    refresh();
    respond(msg, {SOUP_STATUS_OK, state_json(state_)});
}

void Server::get_events(SoupServerMessage *msg, const char *, const Route &)
{
    // state_ may be one tick old; a newer state reaches the stream with the next refresh that
    // finds a difference.
    events_->open(msg, state_json(state_));
}

void Server::get_asset(SoupServerMessage *msg, const char *path, const Route &)
{
    // find_asset cannot return null here: check chose this route only after finding the same path.
    serve_asset(msg, *find_asset(path));
}

void Server::post(SoupServerMessage *msg, const char *, const Route &route)
{
    // body is built on a view into these bytes, so they must live until the action has run.
    g_autoptr(GBytes) bytes = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const auto *data = static_cast<const char *>(g_bytes_get_data(bytes, &size));
    Body body(std::string_view(data ? data : "", size));
    if (!body.ok()) {
        respond(msg, error_answer(SOUP_STATUS_BAD_REQUEST, body.problem()));
        return;
    }
    // The action runs while the arguments are evaluated, so the camera has been steered before the
    // answer is set.
    respond(msg, route.action(steering_, body));
    // The pages see the outcome at once, a refusal's holder included.
    refresh();
}

// The page that holds a continuous move is gone: nobody will release the
// button, so the move stops here.
void Server::page_gone(const std::string &client)
{
    // Only the owner's departure counts: if page A holds the move and page B closes, the camera
    // keeps moving. The empty test keeps a nameless client from matching when nobody is the owner.
    if (client.empty() || client != steering_.continuous_owner)
        return;
    steering_.continuous_owner.clear();
    if (camera_->continuous_running())
        camera_->stop_continuous(true, true, nullptr);
}

// Needs events_, so it may run only between a successful listen and close.
void Server::refresh()
{
    ViewState state = camera_->read_state();
    // An unchanged camera sends nothing, although this runs ten times a second.
    if (state == state_)
        return;
    state_ = std::move(state);
    events_->publish(state_json(state_));
}

gboolean Server::on_tick(gpointer self)
{
    static_cast<Server *>(self)->refresh();
    return G_SOURCE_CONTINUE;
}

} // namespace yxptz::view
