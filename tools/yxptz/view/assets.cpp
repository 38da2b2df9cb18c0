// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "assets.h"

#include <cstring>
#include <string>

#include "reply.h"

extern "C" {
#include "view_resources.h"
}

namespace yxptz::view
{
namespace
{

// Maps a request path to a row of a fixed table and answers with the file of that row from the
// compiled-in resource. find_asset() picks the row and serve_asset() appends its file name to this
// root, which therefore has to end in a slash: "/" leads to /org/yxptz/view/index.html.
constexpr const char *RESOURCE_ROOT = "/org/yxptz/view/";

constexpr Asset ASSETS[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/view.css", "view.css", "text/css; charset=utf-8"},
    {"/scene.js", "scene.js", "text/javascript; charset=utf-8"},
    {"/view.js", "view.js", "text/javascript; charset=utf-8"},
    {"/favicon.svg", "favicon.svg", "image/svg+xml"},
};

} // namespace

const Asset *find_asset(const char *path)
{
    for (const Asset &asset : ASSETS) {
        // Compares the whole path, so "/index.html" finds nothing although "/" serves that file.
        if (std::strcmp(asset.path, path) == 0)
            return &asset;
    }
    return nullptr;
}

void serve_asset(SoupServerMessage *msg, const Asset &asset)
{
    const std::string name = std::string(RESOURCE_ROOT) + asset.file;
    g_autoptr(GBytes) bytes = g_resource_lookup_data(yxptz_view_get_resource(), name.c_str(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // Reached when a row names a file that the resource does not hold.
    if (!bytes) {
        respond(msg,
                error_answer(SOUP_STATUS_NOT_FOUND, std::string("no such page: ") + asset.path));
        return;
    }
    SoupMessageHeaders *headers = soup_server_message_get_response_headers(msg);
    add_security_headers(headers);
    // Replaces the header after add_security_headers() has run, so this policy is the one that
    // stands whatever was set before.
    soup_message_headers_replace(headers, "Content-Security-Policy",
                                 "default-src 'self'; img-src 'self' data:; "
                                 "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    gsize size = 0;
    const gconstpointer data = g_bytes_get_data(bytes, &size);
    set_body(msg, asset.type, static_cast<const char *>(data), size);
}

} // namespace yxptz::view
