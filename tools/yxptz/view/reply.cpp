// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "reply.h"

#include <microhttpd.h>

#include "json.h"

namespace yxptz::view
{
namespace
{

// The headers every answer carries, for the responses of the server
// library and for the view's own raw answers alike.
constexpr const char *SECURITY_HEADERS[][2] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    // The page moves a camera on a click: it is never framed by another.
    {"X-Frame-Options", "DENY"},
};

} // namespace

Answer error_answer(guint status, const std::string &message)
{
    Json json;
    json.begin_object().begin_object("error").string("message", message).end_object().end_object();
    return {status, json.text()};
}

// A failed call's reply keeps the same four keys whether or not an error came with it, so a reader
// of the JSON can rely on them being there.
Answer refused_answer(const std::string &operation, const GError *error)
{
    Json json;
    json.begin_object().begin_object("error").string("operation", operation);
    if (error) {
        // A null message becomes an empty string.
        json.string("message", error->message ? error->message : "")
            .string("domain", g_quark_to_string(error->domain))
            .integer("code", error->code);
    } else {
        json.string("message", "the camera refused without giving a reason")
            .null("domain")
            .null("code");
    }
    json.end_object().end_object();
    return {HTTP_CONFLICT, json.text()};
}

// Separate from new_response because Events::open builds its response from a callback and must add
// these headers itself.
void add_security_headers(MHD_Response *response)
{
    for (const auto &header : SECURITY_HEADERS)
        MHD_add_response_header(response, header[0], header[1]);
}

MHD_Response *new_response(const char *type, const void *data, size_t size)
{
    // The copy lets callers pass a local string's buffer, as get_state does, that is gone before
    // the bytes are sent. The caller owns the response and must release it once queued.
    MHD_Response *response =
        MHD_create_response_from_buffer(size, const_cast<void *>(data), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    add_security_headers(response);
    return response;
}

// The status is not part of the response: the caller passes answer.status when it queues it.
MHD_Response *json_response(const Answer &answer)
{
    return new_response("application/json", answer.json.data(), answer.json.size());
}

// time_out_locked writes this text straight to the socket, so the status line, length and headers
// must all be complete here.
std::string raw_answer(const Answer &answer)
{
    const char *phrase = MHD_get_reason_phrase_for(answer.status);
    std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + phrase +
                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(answer.json.size()) + "\r\nConnection: close\r\n";
    for (const auto &header : SECURITY_HEADERS)
        text += std::string(header[0]) + ": " + header[1] + "\r\n";
    // Each header line already ends in CRLF, so this one makes the empty line that ends the head.
    return text + "\r\n" + answer.json;
}

} // namespace yxptz::view
