// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "assets.h"

#include <cstring>
#include <string>

#include <microhttpd.h>

#include "reply.h"

extern "C" {
#include "view_resources.h"
}

namespace yxptz::view
{
namespace
{

// Serves the page from bytes compiled into the program: find_asset() compares the requested path
// with a fixed table, and asset_response() looks up the entry's file under the resource root.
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
        // The match is exact: "/" finds the page, but "/index.html" finds nothing. The pointer
        // returned refers to the static table, so it stays valid and is not freed.
        if (std::strcmp(asset.path, path) == 0)
            return &asset;
    }
    return nullptr;
}

MHD_Response *asset_response(const Asset &asset)
{
    const std::string name = std::string(RESOURCE_ROOT) + asset.file;
    g_autoptr(GBytes) bytes = g_resource_lookup_data(yxptz_view_get_resource(), name.c_str(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes)
        return nullptr;
    gsize size = 0;
    const gconstpointer data = g_bytes_get_data(bytes, &size);
    MHD_Response *response = new_response(asset.type, data, size);
    // frame-ancestors, base-uri and form-action do not fall back to default-src, so each is named.
    // Images may also come from data: URLs.
    MHD_add_response_header(response, "Content-Security-Policy",
                            "default-src 'self'; img-src 'self' data:; "
                            "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    return response;
}

} // namespace yxptz::view
