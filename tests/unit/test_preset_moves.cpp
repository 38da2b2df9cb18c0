// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Moves to a preset and to the home position: check order, the service's
// arguments and the speed conversion.
#include "preset_test.h"

using namespace preset_test;
using support::ErrorSlot;

namespace
{

// The three moves as one table, so that each test can run the same checks on all of them. An entry
// holds the library function's name, the service call it leads to, a call that takes its values
// from Args, and the faults in the order the library checks for them.
std::vector<Operation> operations()
{
    // The order of this list is what check_fault_order() goes by. A move by name has one more
    // check, for the name, directly after the channel; the rest is common to all three.
    auto faults = [](bool by_name) {
        std::vector<Fault> f = {taken_slot(), no_handler(), no_group(), bad_channel()};
        if (by_name)
            f.push_back(no_preset_name());
        for (Fault x : {bad_invoke_type(), with_callback(), with_user_data(), bad_speed_space(),
                        service_failure()})
            f.push_back(x);
        return f;
    };
    return {
        {"yx_ptz_preset_handler_goto_preset_number", "zelmar_goto_preset_number",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             // Any non-zero result becomes true here, so a test that needs the exact return value
             // has to call the library function directly.
             return yx_ptz_preset_handler_goto_preset_number(
                        g, a.channel, a.preset_number, a.speed, a.speed_space, a.invoke_type,
                        callback_of(a), user_data_of(a), e) != FALSE;
         },
         faults(false)},
        {"yx_ptz_preset_handler_goto_preset_name", "zelmar_goto_preset_name",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             return yx_ptz_preset_handler_goto_preset_name(
                        g, a.channel, a.preset_name, a.speed, a.speed_space, a.invoke_type,
                        callback_of(a), user_data_of(a), e) != FALSE;
         },
         faults(true)},
        {"yx_ptz_preset_handler_goto_home", "zelmar_goto_home",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             return yx_ptz_preset_handler_goto_home(g, a.channel, a.speed, a.speed_space,
                                                    a.invoke_type, callback_of(a), user_data_of(a),
                                                    e) != FALSE;
         },
         faults(false)},
    };
}

using PresetMoves = PresetTest;

TEST_F(PresetMoves, FirstFailingCheckDecides)
{
    for (const Operation &op : operations())
        check_fault_order(op);
}

TEST_F(PresetMoves, ChannelRange)
{
    start();
    for (const Operation &op : operations()) {
        // Valid channels run from 1 to CHANNELS; these are the values just outside, and a negative
        // one.
        for (gint channel : {-1, 0, CHANNELS + 1}) {
            SCOPED_TRACE(std::string(op.name) + " channel " + std::to_string(channel));
            ErrorSlot slot;
            Args a;
            a.channel = channel;
            EXPECT_FALSE(op.run(&group_, a, slot.out()));
            EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
        }
        Args last;
        last.channel = CHANNELS;
        EXPECT_TRUE(op.run(&group_, last, nullptr)) << op.name;
    }
    // One call from starting plus one for each move to the last channel. The nine refused attempts
    // must not have reached the service.
    EXPECT_EQ(zelmar_double::calls().size(), 1u + 3u);
}

// Invoke type, channel, the group's name, 0; the preset (if any); the speed
// times 100; callback and user data (NULL); the error slot, empty.
TEST_F(PresetMoves, ServiceArguments)
{
    start();
    const gchar *name = "gate";
    // The caller lists all words but the last, which is the address of the library's error slot
    // and cannot be known in advance. It is copied from the call, and the two flags check the slot
    // instead.
    const auto check = [&](const char *op, std::vector<std::int64_t> words) {
        SCOPED_TRACE(op);
        const auto calls = zelmar_double::calls_of(op);
        // Ends the check here if the call is missing, since calls[0] would then not exist.
        ASSERT_EQ(calls.size(), 1u);
        const auto &call = calls[0];
        ASSERT_EQ(call.words.size(), words.size() + 1);
        words.push_back(call.words.back());
        EXPECT_EQ(call.words, words);
        EXPECT_FALSE(call.error_slot_null);
        EXPECT_TRUE(call.error_slot_empty);
        EXPECT_EQ(call.strings[0], "app");
    };
    // The preset number -9 is passed on as it is; its range is left to the service.
    EXPECT_TRUE(yx_ptz_preset_handler_goto_preset_number(&group_, 2, -9, 0x00008000, 0, 0, nullptr,
                                                         nullptr, nullptr));
    // A speed of 0.5 is 0x00008000 in 16.16 fixed point; times 100 it is 50.0, or 50 << 16.
    check("zelmar_goto_preset_number", {0, 2, word(name_), 0, -9, 50 << 16, 0, 0});
    EXPECT_TRUE(yx_ptz_preset_handler_goto_preset_name(&group_, 1, name, 0x00010000, 0, 0, nullptr,
                                                       nullptr, nullptr));
    check("zelmar_goto_preset_name", {0, 1, word(name_), 0, word(name), 100 << 16, 0, 0});
    EXPECT_TRUE(
        yx_ptz_preset_handler_goto_home(&group_, 2, -0x00010000, 0, 0, nullptr, nullptr, nullptr));
    // There is no preset word for the home position, so this list has seven entries where the
    // others have eight.
    check("zelmar_goto_home", {0, 2, word(name_), 0, -(100 << 16), 0, 0});
}

TEST_F(PresetMoves, SpeedIsTimesOneHundredWithoutRangeCheck)
{
    start();
    // The raw fixed-point value is multiplied by 100 and cut to 32 bits. G_MININT32 is -2^31, and
    // -2^31 * 100 is a multiple of 2^32, which leaves 0. 0x00028F5C is 167772, and 16777200 is
    // 0x00FFFFF0, just under 256.0.
    const struct {
        YXPTZFixed speed;
        YXPTZFixed service;
    } cases[] = {
        {0x00010000, 0x00640000},                          // 1.0 -> 100.0
        {0x00008000, 0x00320000},                          // 0.5 -> 50.0
        {0, 0},                                            //
        {-0x00008000, -0x00320000},                        // -0.5 -> -50.0
        {-0x00010000, -0x00640000},                        // -1.0 -> -100.0
        {1, 100},                                          // the smallest step
        {YX_PTZ_MOVEMENT_NO_VALUE, -100},                  // the low 32 bits of the product
        {G_MININT32, 0},                                   // likewise
        {0x00028F5C, static_cast<YXPTZFixed>(0x00FFFFF0)}, // 2.56 (rounded down)
    };
    for (const Operation &op : operations()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(op.name) + " speed " + std::to_string(c.speed));
            // Leaves the call of this row as the only one recorded, so at(0) cannot pick up an
            // earlier speed.
            zelmar_double::reset();
            Args a;
            a.speed = c.speed;
            ASSERT_TRUE(op.run(&group_, a, nullptr));
            const auto call = zelmar_double::calls_of(op.service_op).at(0);
            // The preset comes before the speed in the other two calls and pushes it one place
            // further.
            const std::size_t at = call.op == "zelmar_goto_home" ? 4 : 5;
            EXPECT_EQ(call.words[at], c.service);
        }
    }
}

TEST_F(PresetMoves, ServiceResultAndErrors)
{
    start();
    // A result of 3 has to come back as 3: the service's value is returned unchanged and not
    // reduced to TRUE.
    zelmar_double::set_reply("zelmar_goto_home", Reply{.result = 3});
    EXPECT_EQ(yx_ptz_preset_handler_goto_home(&group_, 1, 0, 0, 0, nullptr, nullptr, nullptr), 3);

    // A failure without a service error still carries one.
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        // The silent failure is the only fault arranged, so the error that comes back can only be
        // due to it.
        check(op, {silent_service_failure()}, silent_service_failure());
    }
}

} // namespace
