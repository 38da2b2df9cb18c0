// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Shared by the preset tests: a handler over two channels, a group, and a
// harness that runs any of the nine preset operations with one or two of its
// arguments spoilt and checks which fault decides.
#ifndef YXPTZ_PRESET_TEST_H
#define YXPTZ_PRESET_TEST_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control_queue/control_queue.h"
#include "support.h"
#include "zelmar_double.h"

namespace preset_test
{

using zelmar_double::Reply;

constexpr gint CHANNELS = 2;

// The arguments of any preset operation; a fault spoils one of them.
struct Args {
    bool handler = true;
    bool preset_slot = false;
    bool group = true;
    gint channel = 1;
    const gchar *preset_name = "front";
    bool preset_number_ptr = true;
    gint32 preset_number = 4;
    gint32 extra = 0; // preset_arg or query_arg
    YXPTZFixed speed = 0x00010000;
    gint32 speed_space = 0;
    gint32 invoke_type = 0;
    bool callback = false;
    bool user_data = false;
    bool service_fails = false;
    bool service_silent = false; // the failure comes without the service's error
};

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

inline void callback_stub(gpointer) {}

// One operation; `run` answers whether it succeeded (a query, whether it
// returned a list, which it frees).
struct Operation {
    const char *name;
    const char *service_op;
    std::function<bool(YXPTZControlQueueGroup *, const Args &, GError **)> run;
    std::vector<Fault> faults; // in the order the operation checks them
};

inline YXPTZCallback callback_of(const Args &a)
{
    return a.callback ? callback_stub : nullptr;
}

inline gpointer user_data_of(const Args &a)
{
    static int data;
    return a.user_data ? &data : nullptr;
}

inline std::int64_t word(const void *p)
{
    return reinterpret_cast<std::intptr_t>(p);
}

// ---- Faults, with what they make an operation report ------------------------

inline Fault taken_slot()
{
    return {"slot holds an error", [](Args &a) { a.preset_slot = true; }, {0, ""}};
}
inline Fault no_handler()
{
    return {"no handler",
            [](Args &a) { a.handler = false; },
            {2, "The PTZ preset handler instance is not created"}};
}
inline Fault no_group()
{
    return {"no group", [](Args &a) { a.group = false; }, {3, "The group parameter is not valid"}};
}
inline Fault bad_channel()
{
    return {"channel 0", [](Args &a) { a.channel = 0; }, {3, "The video channel is out of range"}};
}
inline Fault no_preset_name()
{
    return {"no preset name",
            [](Args &a) { a.preset_name = nullptr; },
            {3, "The preset_name parameter is not valid"}};
}
inline Fault no_preset_number()
{
    return {"no preset number pointer",
            [](Args &a) { a.preset_number_ptr = false; },
            {3, "The preset_number parameter is not valid"}};
}
inline Fault bad_invoke_type()
{
    return {
        "invoke type 1", [](Args &a) { a.invoke_type = 1; }, {3, "The invoke type is not valid"}};
}
inline Fault with_callback()
{
    return {"callback",
            [](Args &a) { a.callback = true; },
            {3, "The callback_func must be set to NULL"}};
}
inline Fault with_user_data()
{
    return {
        "user data", [](Args &a) { a.user_data = true; }, {3, "The user_data must be set to NULL"}};
}
inline Fault bad_speed_space()
{
    return {"speed space 1",
            [](Args &a) { a.speed_space = 1; },
            {3, "The YXPTZPresetMovementSpace is not valid"}};
}
inline Fault service_failure()
{
    return {"service fails", [](Args &a) { a.service_fails = true; }, {6, "busy", true}};
}
inline Fault silent_service_failure()
{
    return {"service fails without an error",
            [](Args &a) { a.service_fails = a.service_silent = true; },
            {6, support::SERVICE_FAILED_SILENTLY, true}};
}

class PresetTest : public support::LibraryTest
{
  protected:
    void start()
    {
        zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = CHANNELS});
        ASSERT_TRUE(yx_ptz_preset_handler_create(nullptr));
    }

    // Runs `op` with `faults` applied and checks the outcome of `winner`.
    void check(const Operation &op, const std::vector<Fault> &faults, const Fault &winner)
    {
        support::destroy_singletons();
        zelmar_double::reset();
        Args a;
        for (const Fault &f : faults)
            f.apply(a);
        if (a.handler)
            start();
        if (a.service_fails) {
            // Nothing is handed back after a failure.
            Reply failure = a.service_silent ? Reply::failure() : Reply::failure("busy");
            failure.presets_array_null = true;
            zelmar_double::set_reply(op.service_op, failure);
        }
        support::ErrorSlot slot;
        if (a.preset_slot)
            slot.preset();
        support::take_logs();

        EXPECT_FALSE(op.run(a.group ? &group_ : nullptr, a, slot.out()));

        const auto logs = support::take_logs();
        const Outcome &want = winner.outcome;
        if (want.code == 0) {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0].message, std::string(op.name) +
                                           ": assertion 'error == NULL || *error == NULL' failed");
            EXPECT_EQ(slot.get()->code, 42);
        } else {
            EXPECT_TRUE(logs.empty());
            EXPECT_TRUE(support::is_error(slot.get(), want.code, want.message));
        }
        EXPECT_EQ(zelmar_double::count(op.service_op), want.service_called ? 1u : 0u);
    }

    // Every fault alone, then every pair: the one checked first decides.
    void check_fault_order(const Operation &op)
    {
        for (std::size_t i = 0; i < op.faults.size(); ++i) {
            SCOPED_TRACE(std::string(op.name) + ": " + op.faults[i].name);
            check(op, {op.faults[i]}, op.faults[i]);
            for (std::size_t j = i + 1; j < op.faults.size(); ++j) {
                SCOPED_TRACE(std::string("with ") + op.faults[j].name);
                check(op, {op.faults[i], op.faults[j]}, op.faults[i]);
            }
        }
    }

    gchar name_[4] = "app";
    YXPTZControlQueueGroup group_{name_, 0};
};

} // namespace preset_test

#endif
