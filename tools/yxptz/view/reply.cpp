// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "reply.h"

#include "json.h"

namespace yxptz::view
{

// Builds JSON answers and puts them on libsoup messages. error_answer and refused_answer only make
// an Answer and touch no message. respond sends one: security headers, status, then the body
// through set_body. respond_early_error takes the same path and then asks for the connection to
// close.
Answer error_answer(guint status, const std::string &message)
{
    Json json;
    json.begin_object().begin_object("error").string("message", message).end_object().end_object();
    return {status, json.text()};
}

Answer refused_answer(const std::string &operation, const GError *error)
{
    Json json;
    json.begin_object().begin_object("error").string("operation", operation);
    if (error) {
        json.string("message", error->message ? error->message : "")
            .string("domain", g_quark_to_string(error->domain))
            .integer("code", error->code);
    } else {
        // With no GError the domain and code are still present, as JSON nulls, so a reader finds
        // the same four keys in either case.
        json.string("message", "the camera refused without giving a reason")
            .null("domain")
            .null("code");
    }
    json.end_object().end_object();
    return {SOUP_STATUS_CONFLICT, json.text()};
}

void add_security_headers(SoupMessageHeaders *headers)
{
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
    // The page moves a camera on a click: it is never framed by another.
    soup_message_headers_replace(headers, "X-Frame-Options", "DENY");
}

void set_body(SoupServerMessage *msg, const char *type, const char *data, gsize size)
{
    // libsoup's set_response appends to the body when a type is given. Without this truncation the
    // text that Server::on_started put there would precede the real answer.
    soup_message_body_truncate(soup_server_message_get_response_body(msg));
    // The data is copied because callers such as respond pass strings that may be gone before
    // libsoup writes them out.
    soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, data, size);
}

void respond(SoupServerMessage *msg, const Answer &answer)
{
    add_security_headers(soup_server_message_get_response_headers(msg));
    soup_server_message_set_status(msg, answer.status, nullptr);
    set_body(msg, "application/json", answer.json.data(), answer.json.size());
}

void respond_early_error(SoupServerMessage *msg, guint status, const std::string &message)
{
    // Chunks are dropped as they arrive, so a refused upload takes no memory in proportion to its
    // size.
    soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
    respond(msg, error_answer(status, message));
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                                 "close");
}

} // namespace yxptz::view
