// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The page and its files, compiled in as a GResource.
#ifndef YXPTZ_VIEW_ASSETS_H
#define YXPTZ_VIEW_ASSETS_H

struct MHD_Response;

namespace yxptz::view
{

struct Asset {
    const char *path; // as requested
    const char *file; // in the resource
    const char *type;
};

// The asset served at path, or nullptr.
const Asset *find_asset(const char *path);

// The asset's response, under a policy that lets the page load nothing
// from elsewhere; nullptr when the resource lacks it.
MHD_Response *asset_response(const Asset &asset);

} // namespace yxptz::view

#endif
