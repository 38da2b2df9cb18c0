// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Runs one library call many times over the service stub, for callgrind to
// count the instructions of measured_loop. Usage: callgrind_driver OPERATION
// COUNT; the operation "none" is the loop alone, the baseline of the others.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "yxptz.h"
#include "zelmar_stub.h"

namespace
{

// The operations take no arguments, so that one function pointer type fits them all; what they
// need is kept here. start() fills both in before the first operation runs.
YXPTZControlQueueGroup *group = nullptr;
YXPTZMovement *movement = nullptr;

// Called through the same pointer as the others, so its figure holds the loop and the indirect
// call; subtracting it leaves the cost of the operation itself.
void none() {}

// The result is ignored here, as in the other operations: main() checks the stub's call count
// afterwards instead.
void absolute_move()
{
    yx_ptz_movement_handler_absolute_move(group, 1, movement, 0, nullptr, nullptr, nullptr);
}

void continuous_stop()
{
    yx_ptz_movement_handler_continuous_stop(group, 1, TRUE, TRUE, 0, nullptr, nullptr, nullptr);
}

void moving_flag()
{
    gboolean moving;
    yx_ptz_movement_handler_is_ptz_moving(1, &moving, nullptr);
}

// The record belongs to the caller, so each run frees it; the figure therefore includes that
// g_free.
void status()
{
    YXPTZStatus *record = nullptr;
    yx_ptz_movement_handler_get_ptz_status(1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
                                           YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &record, nullptr);
    g_free(record);
}

void field_of_view()
{
    YXPTZFixed h, v;
    yx_ptz_movement_handler_get_fov(1, &h, &v, nullptr);
}

void queue_request()
{
    gint32 position, time, poll;
    yx_ptz_control_queue_request(group, 1, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION, &position, &time,
                                 &poll, nullptr);
}

void goto_preset()
{
    yx_ptz_preset_handler_goto_preset_number(group, 1, 1, 0x00010000,
                                             YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, nullptr,
                                             nullptr, nullptr);
}

// In 16.16 fixed point the values are 90.0, 10.0, 0.5 and 0.25 (0x005A0000 / 65536 = 90). Only the
// movement object changes, hence 0 service calls in the table.
void absolute_setter()
{
    yx_ptz_absolute_movement_set_pan_tilt_zoom(movement, 0x005A0000, 0x000A0000, 0x00008000,
                                               0x00004000, YX_PTZ_MOVEMENT_NO_VALUE, nullptr);
}

struct Operation {
    const char *name;
    void (*run)();
    std::size_t service_calls; // made by one run
};

constexpr Operation OPERATIONS[] = {
    {"none", none, 0},
    {"absolute_move", absolute_move, 1},
    {"continuous_stop", continuous_stop, 1},
    {"moving_flag", moving_flag, 1},
    {"status", status, 1},
    {"field_of_view", field_of_view, 1},
    {"queue_request", queue_request, 1},
    {"goto_preset", goto_preset, 1},
    {"absolute_setter", absolute_setter, 0},
};

// The queue comes first because the group is created in it. The && chain stops at the first
// failure, so the handlers are created only once group and movement exist.
bool start() noexcept
{
    if (!yx_ptz_control_queue_create(nullptr))
        return false;
    group = yx_ptz_control_queue_create_app_group_instance("bench", nullptr);
    movement = yx_ptz_absolute_movement_create(nullptr);
    return group != nullptr && movement != nullptr && yx_ptz_movement_handler_create(nullptr) &&
           yx_ptz_preset_handler_create(nullptr);
}

} // namespace

// What callgrind counts (--toggle-collect=measured_loop).
extern "C" __attribute__((noinline)) void measured_loop(void (*run)(), long count)
{
    // noinline keeps this a function of its own for callgrind to toggle on, and extern "C" keeps
    // its name unmangled, as the option spells it.
    for (long i = 0; i < count; ++i)
        run();
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OPERATION COUNT\n", argv[0]);
        return 2;
    }
    const Operation *op = nullptr;
    for (const Operation &candidate : OPERATIONS)
        if (std::strcmp(candidate.name, argv[1]) == 0)
            op = &candidate;
    if (op == nullptr) {
        std::fprintf(stderr, "unknown operation %s\n", argv[1]);
        return 2;
    }
    if (!start()) {
        std::fprintf(stderr, "the library did not start over the stub\n");
        return 1;
    }
    op->run(); // anything done once per process is done now
    const long count = std::atol(argv[2]);
    // Taken after start() and the warm-up run, so that their service calls stay out of the
    // difference. With "status" and a count of 1000, the difference must be exactly 1000.
    const std::size_t before = zelmar_stub::calls();
    measured_loop(op->run, count);
    // The calls reach the stub, or the count means something else.
    const std::size_t expected = op->service_calls * static_cast<std::size_t>(count);
    if (zelmar_stub::calls() - before != expected) {
        std::fprintf(stderr, "%s: the service stub saw %zu calls, not %zu\n", op->name,
                     zelmar_stub::calls() - before, expected);
        return 1;
    }
    return 0;
}
