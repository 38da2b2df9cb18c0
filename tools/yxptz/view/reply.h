// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Answers of the view's HTTP side: JSON bodies and the headers every answer
// carries.
#ifndef YXPTZ_VIEW_REPLY_H
#define YXPTZ_VIEW_REPLY_H

#include <string>

#include <libsoup/soup.h>

namespace yxptz::view
{

// An answer as the request handlers give it, before it is sent.
struct Answer {
    guint status = SOUP_STATUS_OK;
    std::string json;
};

// {"error":{"message":...}} with a status.
Answer error_answer(guint status, const std::string &message);
// A library call that failed: 409 with its operation, message, domain and code.
Answer refused_answer(const std::string &operation, const GError *error);

void add_security_headers(SoupMessageHeaders *headers);
// Sets the whole response body, in place of any set before.
void set_body(SoupServerMessage *msg, const char *type, const char *data, gsize size);
void respond(SoupServerMessage *msg, const Answer &answer);
// An error found before the body was read: the body is read past, not
// kept, and the connection closes, so that what is left of it does not
// count as the next request.
void respond_early_error(SoupServerMessage *msg, guint status, const std::string &message);

} // namespace yxptz::view

#endif
