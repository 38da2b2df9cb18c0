#include "server.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include <json-glib/json-glib.h>

#include "fixed.h"
#include "json.h"
#include "state_json.h"
#include "values.h"

extern "C" {
#include "view_resources.h"
}

namespace yxptz::view
{

using yxptz::Json;

// One open event stream: a page that listens.
struct Server::Stream {
    SoupServerMessage *msg;
    std::string client;
    Server *server;
};

namespace
{

constexpr guint TICK_MS = 100;
constexpr guint KEEP_ALIVE_S = 15;
constexpr goffset MAX_BODY = 16 * 1024;
constexpr std::size_t MAX_STREAMS = 64;
constexpr const char *RESOURCE_ROOT = "/org/yxptz/view/";

struct Asset {
    const char *path;
    const char *file;
    const char *type;
};

constexpr Asset ASSETS[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/view.css", "view.css", "text/css; charset=utf-8"},
    {"/scene.js", "scene.js", "text/javascript; charset=utf-8"},
    {"/view.js", "view.js", "text/javascript; charset=utf-8"},
    {"/favicon.svg", "favicon.svg", "image/svg+xml"},
};

constexpr const char *POST_PATHS[] = {
    "/api/move",       "/api/continuous",  "/api/stop",          "/api/home",
    "/api/preset/add", "/api/preset/goto", "/api/preset/remove", "/api/control",
};

bool is_post_path(std::string_view path)
{
    return std::any_of(std::begin(POST_PATHS), std::end(POST_PATHS),
                       [&](const char *known) { return path == known; });
}

bool is_get_path(std::string_view path)
{
    return path == "/api/state" || path == "/api/events" ||
           std::any_of(std::begin(ASSETS), std::end(ASSETS),
                       [&](const Asset &asset) { return path == asset.path; });
}

bool is_loopback(const std::string &address)
{
    GInetAddress *inet = g_inet_address_new_from_string(address.c_str());
    const bool loopback = inet && g_inet_address_get_is_loopback(inet);
    if (inet)
        g_object_unref(inet);
    return loopback;
}

bool matches_any(const char *value, const std::vector<std::string> &allowed)
{
    return value && std::any_of(allowed.begin(), allowed.end(), [&](const std::string &one) {
               return g_ascii_strcasecmp(value, one.c_str()) == 0;
           });
}

void add_security_headers(SoupMessageHeaders *headers)
{
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
    // The page moves a camera on a click: it is never framed by another.
    soup_message_headers_replace(headers, "X-Frame-Options", "DENY");
}

// Sets the whole response body, in place of the one set at the start.
void set_body(SoupServerMessage *msg, const char *type, const char *data, gsize size)
{
    soup_message_body_truncate(soup_server_message_get_response_body(msg));
    soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, data, size);
}

void respond(SoupServerMessage *msg, guint status, const std::string &json)
{
    SoupMessageHeaders *headers = soup_server_message_get_response_headers(msg);
    add_security_headers(headers);
    soup_server_message_set_status(msg, status, nullptr);
    set_body(msg, "application/json", json.data(), json.size());
}

void respond_error(SoupServerMessage *msg, guint status, const std::string &message)
{
    // The body of a refused request is read past, not kept.
    soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
    Json json;
    json.begin_object().begin_object("error").string("message", message).end_object().end_object();
    respond(msg, status, json.text());
    // A refused request may have left a body unread: start afresh.
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                                 "close");
}

// A library call that failed: its message, domain and code.
void respond_refused(SoupServerMessage *msg, const std::string &operation, GError *error)
{
    Json json;
    json.begin_object().begin_object("error").string("operation", operation);
    if (error) {
        json.string("message", error->message ? error->message : "")
            .string("domain", g_quark_to_string(error->domain))
            .integer("code", error->code);
    } else {
        json.string("message", "the camera refused without giving a reason")
            .null("domain")
            .null("code");
    }
    json.end_object().end_object();
    respond(msg, SOUP_STATUS_CONFLICT, json.text());
}

// The members of a request body, read with their types and ranges; the
// first problem is kept as the message of a 400 answer.
class Body
{
  public:
    explicit Body(SoupServerMessage *msg)
    {
        SoupMessageBody *body = soup_server_message_get_request_body(msg);
        GBytes *bytes = soup_message_body_flatten(body);
        gsize size = 0;
        const auto *data = static_cast<const gchar *>(g_bytes_get_data(bytes, &size));
        parser_ = json_parser_new_immutable();
        GError *error = nullptr;
        if (size == 0) {
            problem_ = "the request has no body; send a JSON object";
        } else if (!g_utf8_validate_len(data, size, nullptr)) {
            problem_ = "the body is not UTF-8 text";
        } else if (!json_parser_load_from_data(parser_, data, static_cast<gssize>(size), &error)) {
            problem_ = std::string("the body is not JSON: ") + error->message;
            g_error_free(error);
        } else if (!JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser_))) {
            problem_ = "the body is not a JSON object";
        } else {
            object_ = json_node_get_object(json_parser_get_root(parser_));
        }
        g_bytes_unref(bytes);
    }
    Body(const Body &) = delete;
    Body &operator=(const Body &) = delete;
    ~Body() { g_object_unref(parser_); }

    bool ok() const { return problem_.empty(); }
    const std::string &problem() const { return problem_; }

    // Refuses members other than the given ones, so that a misspelt name is
    // not silently ignored.
    bool only(std::initializer_list<const char *> names)
    {
        if (!ok())
            return false;
        GList *members = json_object_get_members(object_);
        for (GList *item = members; item && ok(); item = item->next) {
            const auto *name = static_cast<const char *>(item->data);
            if (std::none_of(names.begin(), names.end(),
                             [&](const char *known) { return std::strcmp(known, name) == 0; }))
                problem_ = std::string("unknown member \"") + name + "\"";
        }
        g_list_free(members);
        return ok();
    }

    bool has(const char *name) const { return ok() && json_object_has_member(object_, name); }

    // A number member as 16.16 in the range the command takes it in
    // (values.h); absent leaves *out as it is.
    bool fixed(const char *name, Range range, YXPTZFixed *out)
    {
        JsonNode *node = member(name);
        if (!node)
            return ok();
        if (!JSON_NODE_HOLDS_VALUE(node) || (json_node_get_value_type(node) != G_TYPE_DOUBLE &&
                                             json_node_get_value_type(node) != G_TYPE_INT64))
            return fail(name, "is not a number");
        const YXPTZFixed value = fixed_from_double_nearest(json_node_get_double(node));
        if (value < range.min || value > range.max)
            return fail(name, "is out of range (" + range_text(range) + ")");
        *out = value;
        return true;
    }

    bool integer(const char *name, gint64 min, gint64 max, gint64 *out)
    {
        JsonNode *node = member(name);
        if (!node)
            return ok() && fail(name, "is missing");
        if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_INT64)
            return fail(name, "is not a whole number");
        const gint64 value = json_node_get_int(node);
        if (value < min || value > max)
            return fail(name, "is out of range (" + std::to_string(min) + " to " +
                                  std::to_string(max) + ")");
        *out = value;
        return true;
    }

    bool boolean(const char *name, bool *out)
    {
        JsonNode *node = member(name);
        if (!node)
            return ok();
        if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_BOOLEAN)
            return fail(name, "is not true or false");
        *out = json_node_get_boolean(node);
        return true;
    }

    bool string(const char *name, bool required, std::string *out)
    {
        JsonNode *node = member(name);
        if (!node)
            return ok() && (!required || fail(name, "is missing"));
        if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING)
            return fail(name, "is not a string");
        *out = json_node_get_string(node);
        return true;
    }

  private:
    JsonNode *member(const char *name) const
    {
        return ok() ? json_object_get_member(object_, name) : nullptr;
    }
    bool fail(const char *name, const std::string &what)
    {
        if (ok())
            problem_ = std::string("\"") + name + "\" " + what;
        return false;
    }
    JsonParser *parser_ = nullptr;
    JsonObject *object_ = nullptr;
    std::string problem_;
};

const char *control_word(YXPTZControlQueueRequest request)
{
    return request == YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL ? "request" : "drop";
}

} // namespace

std::vector<std::string> allowed_hosts(const std::string &address, guint port)
{
    const bool v6 = address.find(':') != std::string::npos;
    std::vector<std::string> names = {v6 ? "[" + address + "]" : address};
    if (is_loopback(address))
        names.emplace_back("localhost");
    std::vector<std::string> hosts;
    for (const std::string &name : names) {
        hosts.push_back(name + ":" + std::to_string(port));
        if (port == 80)
            hosts.push_back(name);
    }
    return hosts;
}

Server::Server(Camera *camera) : camera_(camera)
{
    resource_ = yxptz_view_get_resource();
}

Server::~Server()
{
    close();
}

bool Server::listen(const std::string &address, guint port, GError **error)
{
    GInetAddress *inet = g_inet_address_new_from_string(address.c_str());
    if (!inet) {
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "'%s' is not an IP address",
                    address.c_str());
        return false;
    }
    GSocketAddress *socket_address = g_inet_socket_address_new(inet, static_cast<guint16>(port));
    g_object_unref(inet);
    server_ = soup_server_new("server-header", "yxptz-view", nullptr);
    const gboolean listening =
        soup_server_listen(server_, socket_address, static_cast<SoupServerListenOptions>(0), error);
    g_object_unref(socket_address);
    if (!listening)
        return false;

    // The port the system picked for port 0.
    GSList *listeners = soup_server_get_listeners(server_);
    GSocketAddress *local =
        listeners ? g_socket_get_local_address(G_SOCKET(listeners->data), error) : nullptr;
    g_slist_free(listeners);
    if (!local)
        return false;
    port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
    g_object_unref(local);

    hosts_ = allowed_hosts(address, port);
    origins_.clear();
    for (const std::string &host : hosts_)
        origins_.push_back("http://" + host);
    url_ = "http://" + hosts_.front() + "/";

    g_signal_connect(server_, "request-started", G_CALLBACK(on_started), nullptr);
    soup_server_add_early_handler(server_, nullptr, on_early, this, nullptr);
    soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
    state_ = camera_->read_state();
    tick_ = g_timeout_add(TICK_MS, on_tick, this);
    keep_alive_ = g_timeout_add_seconds(KEEP_ALIVE_S, on_keep_alive, this);
    return true;
}

void Server::close()
{
    if (tick_)
        g_source_remove(tick_);
    if (keep_alive_)
        g_source_remove(keep_alive_);
    tick_ = keep_alive_ = 0;
    // The streams end without their pages: nothing to stop on their behalf.
    for (const auto &stream : streams_)
        g_signal_handlers_disconnect_by_data(stream->msg, stream.get());
    streams_.clear();
    if (server_) {
        soup_server_disconnect(server_);
        g_clear_object(&server_);
    }
}

// --- checks before the body is read -------------------------------------------

void Server::on_started(SoupServer *, SoupServerMessage *msg, gpointer)
{
    // What a request that is not HTTP gets: libsoup answers it before any
    // handler runs, with this body. Every handler replaces it.
    static constexpr const char *MALFORMED =
        "{\"error\":{\"message\":\"the request is not one of HTTP/1.1\"}}";
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_STATIC, MALFORMED,
                                     std::strlen(MALFORMED));
}

void Server::on_early(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                      gpointer self)
{
    static_cast<Server *>(self)->check_headers(msg, path);
}

bool Server::check_headers(SoupServerMessage *msg, const char *path)
{
    SoupMessageHeaders *headers = soup_server_message_get_request_headers(msg);
    const char *method = soup_server_message_get_method(msg);
    const char *origin = soup_message_headers_get_one(headers, "Origin");

    // A page of another site reaches this server only through a name that
    // is not its address (DNS rebinding): answer the bound address alone.
    if (!matches_any(soup_message_headers_get_one(headers, "Host"), hosts_)) {
        respond_error(msg, SOUP_STATUS_FORBIDDEN,
                      "the Host header must be " + hosts_.front() + " (this server's address)");
        return false;
    }
    if (origin && !matches_any(origin, origins_)) {
        respond_error(msg, SOUP_STATUS_FORBIDDEN,
                      std::string("requests from ") + origin + " are not accepted");
        return false;
    }
    if (soup_message_headers_get_one(headers, "Upgrade")) {
        respond_error(msg, SOUP_STATUS_BAD_REQUEST, "this server upgrades no connection");
        return false;
    }

    const bool post = std::strcmp(method, SOUP_METHOD_POST) == 0;
    const bool get =
        std::strcmp(method, SOUP_METHOD_GET) == 0 || std::strcmp(method, SOUP_METHOD_HEAD) == 0;
    if (is_post_path(path) || is_get_path(path)) {
        if ((is_post_path(path) && !post) || (is_get_path(path) && !get)) {
            soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow",
                                         is_post_path(path) ? "POST" : "GET, HEAD");
            respond_error(msg, SOUP_STATUS_METHOD_NOT_ALLOWED,
                          std::string(method) + " is not accepted on " + path + "; use " +
                              (is_post_path(path) ? "POST" : "GET"));
            return false;
        }
    } else {
        respond_error(msg, SOUP_STATUS_NOT_FOUND, std::string("no such page: ") + path);
        return false;
    }
    if (!post)
        return true;

    // A state-changing request is JSON: a form of another page cannot send
    // that without the browser asking first, which this server never allows.
    const char *type = soup_message_headers_get_content_type(headers, nullptr);
    if (!type || g_ascii_strcasecmp(type, "application/json") != 0) {
        respond_error(msg, SOUP_STATUS_UNSUPPORTED_MEDIA_TYPE,
                      "send the request as application/json");
        return false;
    }
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        respond_error(msg, SOUP_STATUS_LENGTH_REQUIRED, "give the body's Content-Length");
        return false;
    }
    if (soup_message_headers_get_content_length(headers) > MAX_BODY) {
        respond_error(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE,
                      "the body is larger than " + std::to_string(MAX_BODY) + " bytes");
        return false;
    }
    return true;
}

// --- requests --------------------------------------------------------------------

void Server::on_request(SoupServer *, SoupServerMessage *msg, const char *path, GHashTable *,
                        gpointer self)
{
    auto *server = static_cast<Server *>(self);
    // An early check may have answered already.
    if (soup_server_message_get_status(msg) != 0)
        return;
    if (!server->check_headers(msg, path))
        return;
    if (std::strcmp(path, "/api/events") == 0)
        server->open_stream(msg);
    else if (std::strcmp(path, "/api/state") == 0)
        server->answer_state(msg);
    else if (is_post_path(path))
        server->handle_post(msg, path);
    else
        server->serve_asset(msg, path);
}

// The state as it is now, not as the last tick read it.
void Server::answer_state(SoupServerMessage *msg)
{
    refresh();
    respond(msg, SOUP_STATUS_OK, state_json(state_));
}

void Server::serve_asset(SoupServerMessage *msg, const char *path)
{
    const Asset *asset = nullptr;
    for (const Asset &one : ASSETS)
        if (std::strcmp(one.path, path) == 0)
            asset = &one;
    const std::string name = std::string(RESOURCE_ROOT) + asset->file;
    GBytes *bytes =
        g_resource_lookup_data(resource_, name.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) {
        respond_error(msg, SOUP_STATUS_NOT_FOUND, std::string("no such page: ") + path);
        return;
    }
    SoupMessageHeaders *headers = soup_server_message_get_response_headers(msg);
    add_security_headers(headers);
    soup_message_headers_replace(headers, "Content-Security-Policy",
                                 "default-src 'self'; img-src 'self' data:; "
                                 "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    gsize size = 0;
    const gconstpointer data = g_bytes_get_data(bytes, &size);
    set_body(msg, asset->type, static_cast<const char *>(data), size);
    g_bytes_unref(bytes);
}

void Server::handle_post(SoupServerMessage *msg, const char *path)
{
    Body body(msg);
    const std::string_view route(path);
    GError *error = nullptr;
    bool done = false;
    std::string operation;
    Json answer;
    answer.begin_object().boolean("ok", true);

    if (route == "/api/move") {
        Move request;
        if (!body.only({"pan", "tilt", "zoom", "speed"}) ||
            !body.fixed("pan", PAN_TILT_DEGREES, &request.pan) ||
            !body.fixed("tilt", PAN_TILT_DEGREES, &request.tilt) ||
            !body.fixed("zoom", ZOOM_ABSOLUTE, &request.zoom) ||
            !body.fixed("speed", SPEED, &request.speed))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, body.problem());
        if (!body.has("pan") && !body.has("tilt") && !body.has("zoom"))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST,
                                 "give at least one of \"pan\", \"tilt\" and \"zoom\"");
        operation = "absolute move";
        done = camera_->move(request, &error);
    } else if (route == "/api/continuous") {
        YXPTZFixed pan = 0;
        YXPTZFixed tilt = 0;
        YXPTZFixed zoom = 0;
        std::string client;
        if (!body.only({"pan", "tilt", "zoom", "client"}) ||
            !body.fixed("pan", CONTINUOUS_SPEED, &pan) ||
            !body.fixed("tilt", CONTINUOUS_SPEED, &tilt) ||
            !body.fixed("zoom", CONTINUOUS_SPEED, &zoom) || !body.string("client", false, &client))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, body.problem());
        if (pan == 0 && tilt == 0 && zoom == 0)
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST,
                                 "every speed is 0: nothing would move (POST /api/stop stops)");
        operation = "continuous move";
        done = camera_->start_continuous(Speeds{pan, tilt, zoom}, &error);
        if (done)
            continuous_owner_ = client;
    } else if (route == "/api/stop") {
        bool pan_tilt = true;
        bool zoom = true;
        if (!body.only({"pan_tilt", "zoom"}) || !body.boolean("pan_tilt", &pan_tilt) ||
            !body.boolean("zoom", &zoom))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, body.problem());
        operation = "stop";
        done = camera_->stop_continuous(pan_tilt, zoom, &error);
        if (done && !camera_->continuous_running())
            continuous_owner_.clear();
    } else if (route == "/api/home") {
        YXPTZFixed speed = 0;
        if (!body.only({"speed"}) || !body.fixed("speed", SPEED, &speed))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, body.problem());
        operation = "home";
        done = camera_->home(speed, &error);
    } else if (route == "/api/preset/add") {
        std::string name;
        gint32 number = 0;
        if (!body.only({"name"}) || !body.string("name", true, &name))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, body.problem());
        std::string refused;
        if (!read_preset_name(name, &refused))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, refused);
        operation = "preset add";
        done = camera_->add_preset(name, &number, &error);
        answer.integer("number", number);
    } else if (route == "/api/preset/goto" || route == "/api/preset/remove") {
        const bool go = route == "/api/preset/goto";
        gint64 number = 0;
        YXPTZFixed speed = 0;
        if (!body.only({"number", "speed"}) || !body.integer("number", 1, G_MAXINT32, &number) ||
            !body.fixed("speed", SPEED, &speed) || (!go && body.has("speed")))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST,
                                 body.ok() ? "\"speed\" belongs to goto" : body.problem());
        operation = go ? "preset goto" : "preset remove";
        done = go ? camera_->goto_preset(static_cast<gint32>(number), speed, &error)
                  : camera_->remove_preset(static_cast<gint32>(number), &error);
    } else {
        std::string word;
        if (!body.only({"request"}) || !body.string("request", true, &word))
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST, body.problem());
        if (word != "request" && word != "drop")
            return respond_error(msg, SOUP_STATUS_BAD_REQUEST,
                                 "\"request\" is \"request\" or \"drop\"");
        const YXPTZControlQueueRequest request = word == "request"
                                                     ? YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL
                                                     : YX_PTZ_CONTROL_QUEUE_DROP_CONTROL;
        operation = std::string("queue ") + control_word(request);
        done = camera_->control(request, &error);
    }

    if (!done) {
        respond_refused(msg, operation, error);
        g_clear_error(&error);
    } else {
        respond(msg, SOUP_STATUS_OK, answer.end_object().text());
    }
    // The pages see the outcome at once, a refusal's holder included.
    refresh();
}

// --- the event stream ---------------------------------------------------------------

void Server::open_stream(SoupServerMessage *msg)
{
    if (streams_.size() >= MAX_STREAMS) {
        respond_error(msg, SOUP_STATUS_SERVICE_UNAVAILABLE, "too many pages are open");
        return;
    }
    gchar *client = g_uuid_string_random();
    streams_.push_back(std::make_unique<Stream>(Stream{msg, client, this}));
    g_free(client);
    Stream *stream = streams_.back().get();

    SoupMessageHeaders *headers = soup_server_message_get_response_headers(msg);
    add_security_headers(headers);
    soup_message_body_truncate(soup_server_message_get_response_body(msg));
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    // Sent chunks are dropped, not kept for the whole life of the stream.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    g_signal_connect(msg, "finished", G_CALLBACK(on_stream_finished), stream);

    Json hello;
    hello.begin_object().string("client", stream->client).end_object();
    send(stream, "retry: 1000\nevent: hello\ndata: " + hello.text() +
                     "\n\nevent: state\ndata: " + state_json(state_) + "\n\n");
}

void Server::send(Stream *stream, const std::string &text)
{
    soup_message_body_append(soup_server_message_get_response_body(stream->msg), SOUP_MEMORY_COPY,
                             text.data(), text.size());
    soup_server_message_unpause(stream->msg);
}

void Server::on_stream_finished(SoupServerMessage *, gpointer data)
{
    auto *stream = static_cast<Stream *>(data);
    Server *server = stream->server;
    // The page that holds a continuous move is gone: nobody will release
    // the button, so the move stops here.
    if (!stream->client.empty() && stream->client == server->continuous_owner_) {
        server->continuous_owner_.clear();
        if (server->camera_->continuous_running())
            server->camera_->stop_continuous(true, true, nullptr);
    }
    auto &streams = server->streams_;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [&](const auto &one) { return one.get() == stream; }),
                  streams.end());
}

void Server::refresh()
{
    ViewState state = camera_->read_state();
    if (state == state_)
        return;
    state_ = std::move(state);
    broadcast("event: state\ndata: " + state_json(state_) + "\n\n");
}

void Server::broadcast(const std::string &text)
{
    // A stream that finishes meanwhile leaves the list: go by a copy, and
    // write only to those still in it.
    std::vector<Stream *> open;
    for (const auto &stream : streams_)
        open.push_back(stream.get());
    for (Stream *stream : open) {
        if (std::any_of(streams_.begin(), streams_.end(),
                        [&](const auto &one) { return one.get() == stream; }))
            send(stream, text);
    }
}

gboolean Server::on_tick(gpointer self)
{
    static_cast<Server *>(self)->refresh();
    return G_SOURCE_CONTINUE;
}

gboolean Server::on_keep_alive(gpointer self)
{
    // A comment line: keeps proxies and idle timers from closing the
    // stream, and finds connections that are gone.
    static_cast<Server *>(self)->broadcast(": keep-alive\n\n");
    return G_SOURCE_CONTINUE;
}

} // namespace yxptz::view
