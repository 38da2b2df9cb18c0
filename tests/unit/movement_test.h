// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Shared by the movement tests: a handler over scripted channels, a group and
// records to send, and a harness that checks which of two faults wins.
#ifndef YXPTZ_MOVEMENT_TEST_H
#define YXPTZ_MOVEMENT_TEST_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control_queue/control_queue.h"
#include "movement/movement.h"
#include "support.h"
#include "zelmar_double.h"

namespace movement_test
{

using zelmar_double::Reply;

inline Reply caps_reply(guint32 mask)
{
    return Reply{}.with_record(ZelmarPtzCapabilities{mask, 0, 0, 0});
}

class MovementTest : public support::LibraryTest
{
  protected:
    // A handler over one channel per probe reply, in channel order.
    void start(const std::vector<Reply> &probes = {caps_reply(0x3FF)})
    {
        zelmar_double::set_reply("zelmar_get_num_video_channels",
                                 Reply{.result = static_cast<gint>(probes.size())});
        for (const Reply &probe : probes)
            zelmar_double::push_reply("zelmar_get_ptz_driver_capabilities", probe);
        ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr));
    }

    // A handler whose channels have these zoom scales (0 marks no PTZ).
    void start_with_scales(const std::vector<bool> &wide)
    {
        std::vector<Reply> probes;
        for (bool w : wide)
            probes.push_back(caps_reply(w ? 0x3FF : 0x1FF));
        start(probes);
    }

    gchar name_[4] = "app";
    YXPTZControlQueueGroup group_{name_, 0};
};

// A record on the stack, with the seven words given.
inline YXPTZMovement record(const std::vector<gint32> &words)
{
    YXPTZMovement m{};
    gint32 *w = &m.pan;
    for (gint32 v : words)
        *w++ = v;
    return m;
}

inline std::vector<gint32> words_of(const YXPTZMovement *m)
{
    const gint32 *w = &m->pan;
    return std::vector<gint32>(w, w + 7);
}

// ---- Which check wins -----------------------------------------------------

// The arguments of any movement operation; each fault spoils one of them.
struct Args {
    bool handler = true;
    bool preset_slot = false;
    YXPTZControlQueueGroup *group = nullptr; // filled in by the harness
    gint channel = 1;
    bool movement_null = false;
    gint32 invoke_type = 0;
    bool callback = false;
    bool user_data = false;
    bool out_taken = false; // the status or limits pointer already holds a record
    bool first_out_null = false;
    bool second_out_null = false;
    gint32 pan_tilt_space = 1;
    gint32 zoom_space = 0;
    bool service_fails = false;
};

// What a fault makes the operation report.
struct Outcome {
    int code = 0; // 0: the critical of the entry check
    std::string message;
    bool service_called = false;
};

struct Fault {
    const char *name;
    std::function<void(Args &)> apply;
    Outcome outcome;
};

// An operation under test, its service operation, and its faults in the
// order in which it checks them: of any two, the first one wins.
struct Operation {
    const char *name;
    const char *service_op;
    std::function<gboolean(const Args &, GError **)> run;
    std::vector<Fault> faults;
};

inline void callback_stub(gpointer) {}

inline YXPTZCallback callback_of(const Args &a)
{
    return a.callback ? callback_stub : nullptr;
}

inline gpointer user_data_of(const Args &a)
{
    static int data;
    return a.user_data ? &data : nullptr;
}

// Faults that several operations share, with their outcomes.
inline Fault no_handler()
{
    return {"no handler",
            [](Args &a) { a.handler = false; },
            {2, "The PTZ movement handler instance is not created"}};
}
inline Fault taken_slot()
{
    return {"slot holds an error", [](Args &a) { a.preset_slot = true; }, {0, ""}};
}
inline Fault bad_channel()
{
    return {"channel 0", [](Args &a) { a.channel = 0; }, {3, "The video channel is out of range"}};
}
inline Fault service_failure()
{
    return {"service fails", [](Args &a) { a.service_fails = true; }, {5, "busy", true}};
}

// Runs `op` with `winner` and, when given, a second fault, and checks that
// `winner` decides.
inline void check_pair(const Operation &op, const Fault &winner, const Fault *other,
                       YXPTZControlQueueGroup *group)
{
    SCOPED_TRACE(std::string(op.name) + ": " + winner.name +
                 (other != nullptr ? std::string(" before ") + other->name : std::string()));
    support::destroy_singletons();
    zelmar_double::reset();
    Args a;
    a.group = group;
    winner.apply(a);
    if (other != nullptr)
        other->apply(a);
    if (a.handler) {
        ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr));
    }
    if (a.service_fails)
        zelmar_double::set_reply(op.service_op, Reply::failure("busy"));
    support::ErrorSlot slot;
    if (a.preset_slot)
        slot.preset();
    support::take_logs();
    const std::size_t before = zelmar_double::count(op.service_op);

    EXPECT_FALSE(op.run(a, slot.out()));

    const auto logs = support::take_logs();
    const Outcome &want = winner.outcome;
    if (want.code == 0) {
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(logs[0].level & G_LOG_LEVEL_CRITICAL);
        EXPECT_EQ(logs[0].message,
                  std::string(op.name) + ": assertion 'error == NULL || *error == NULL' failed");
        EXPECT_EQ(slot.get()->code, 42);
    } else if (a.preset_slot) {
        // A check made before the entry check: GLib refuses to overwrite.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(logs[0].level & G_LOG_LEVEL_WARNING);
        EXPECT_NE(logs[0].message.find(want.message), std::string::npos) << logs[0].message;
        EXPECT_EQ(slot.get()->code, 42);
    } else {
        EXPECT_TRUE(logs.empty());
        EXPECT_TRUE(support::is_error(slot.get(), want.code, want.message));
    }
    EXPECT_EQ(zelmar_double::count(op.service_op) - before, want.service_called ? 1u : 0u);
}

// Runs every fault of `op` alone, then every pair, and checks that the
// earlier one decides.
inline void check_fault_order(const Operation &op, YXPTZControlQueueGroup *group)
{
    for (std::size_t i = 0; i < op.faults.size(); ++i) {
        check_pair(op, op.faults[i], nullptr, group);
        for (std::size_t j = i + 1; j < op.faults.size(); ++j)
            check_pair(op, op.faults[i], &op.faults[j], group);
    }
}

} // namespace movement_test

#endif
