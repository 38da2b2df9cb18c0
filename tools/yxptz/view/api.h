// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The requests that steer the camera, one function each. Every one reads
// its body in the ranges the command takes (values.h) and refuses anything
// else with 400 before the camera is called; a refusal of the camera
// answers 409 with the library's message.
#ifndef YXPTZ_VIEW_API_H
#define YXPTZ_VIEW_API_H

#include <string>

#include "body.h"
#include "camera.h"
#include "reply.h"

namespace yxptz::view
{

struct Steering {
    Camera *camera;
    std::string continuous_owner; // the client id of the page whose continuous move runs
};

using Action = Answer (*)(Steering &steering, Body &body);

Answer move(Steering &steering, Body &body);
Answer start_continuous(Steering &steering, Body &body);
Answer stop(Steering &steering, Body &body);
Answer home(Steering &steering, Body &body);
Answer add_preset(Steering &steering, Body &body);
Answer goto_preset(Steering &steering, Body &body);
Answer remove_preset(Steering &steering, Body &body);
Answer control(Steering &steering, Body &body);

} // namespace yxptz::view

#endif
