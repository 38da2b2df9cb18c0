// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's state as the JSON object the page reads (GET /api/state and
// each "state" event).
#ifndef YXPTZ_VIEW_STATE_JSON_H
#define YXPTZ_VIEW_STATE_JSON_H

#include <string>

#include "camera.h"

namespace yxptz::view
{

std::string state_json(const ViewState &state);

} // namespace yxptz::view

#endif
