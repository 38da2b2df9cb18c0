// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Answers of the view's HTTP side: JSON bodies and the headers every answer
// carries.
#ifndef YXPTZ_VIEW_REPLY_H
#define YXPTZ_VIEW_REPLY_H

#include <string>

#include <glib.h>

struct MHD_Response;

namespace yxptz::view
{

// The statuses the view answers with.
enum HttpStatus : guint {
    HTTP_OK = 200,
    HTTP_BAD_REQUEST = 400,
    HTTP_FORBIDDEN = 403,
    HTTP_NOT_FOUND = 404,
    HTTP_METHOD_NOT_ALLOWED = 405,
    HTTP_REQUEST_TIMEOUT = 408,
    HTTP_CONFLICT = 409,
    HTTP_LENGTH_REQUIRED = 411,
    HTTP_CONTENT_TOO_LARGE = 413,
    HTTP_UNSUPPORTED_MEDIA_TYPE = 415,
    HTTP_HEAD_TOO_LARGE = 431,
    HTTP_INTERNAL_SERVER_ERROR = 500,
    HTTP_NOT_IMPLEMENTED = 501,
    HTTP_SERVICE_UNAVAILABLE = 503,
};

// An answer as the request handlers give it, before it is sent.
struct Answer {
    guint status = HTTP_OK;
    std::string json;
};

// {"error":{"message":...}} with a status.
Answer error_answer(guint status, const std::string &message);
// A library call that failed: 409 with its operation, message, domain and code.
Answer refused_answer(const std::string &operation, const GError *error);

void add_security_headers(MHD_Response *response);
// A response of the given body (copied) with the headers every answer carries.
MHD_Response *new_response(const char *type, const void *data, size_t size);
MHD_Response *json_response(const Answer &answer);
// A whole answer as bytes, for a connection that the server library will
// not answer itself (a request that did not come in within its time); the
// connection closes after it.
std::string raw_answer(const Answer &answer);

} // namespace yxptz::view

#endif
