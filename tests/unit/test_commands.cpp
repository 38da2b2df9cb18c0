// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The movement commands: the 35 words of every extended move, the order of
// their checks, and the service's answer.
#include <map>

#include "movement_test.h"

using movement_test::Args;
using movement_test::Fault;
using movement_test::MovementTest;
using movement_test::Operation;
using movement_test::record;
using support::ErrorSlot;
using zelmar_double::Reply;

namespace
{

constexpr char MOVE[] = "zelmar_move_ptz_ext";

using Command = gboolean (*)(YXPTZControlQueueGroup *, gint, const YXPTZMovement *, gint32,
                             YXPTZCallback, gpointer, GError **);

class Commands : public MovementTest
{
  protected:
    // Channel 1 standard zoom range, channel 2 wide, channel 3 without PTZ.
    void SetUp() override
    {
        MovementTest::SetUp();
        // The third probe fails, yet the handler is still created, as start() asserts. Channel 3
        // therefore counts as in range and takes commands, but has no zoom range to scale by.
        start(
            {movement_test::caps_reply(0x1FF), movement_test::caps_reply(0x3FF), Reply::failure()});
    }

    // Fills in the group and the only invocation arguments that pass the checks: invoke type 0, no
    // callback and no user data.
    gboolean stop(gint channel, gboolean pan_tilt, gboolean zoom, GError **error = nullptr)
    {
        return yx_ptz_movement_handler_continuous_stop(&group_, channel, pan_tilt, zoom, 0, nullptr,
                                                       nullptr, error);
    }
};

// Every word of the call, by its number from 1; words not listed are 0.
TEST_F(Commands, ExtendedMoveWordByWord)
{
    // The seven record words go to call words 5, 8, 9, 12, 13, 16 and 29, in that order; a
    // continuous start puts the seventh in word 32 instead. Values are fixed point with 16
    // fraction bits: 0x005A0000 is 90, 0xFFD30000 is -45 and 0x00004000 is 0.25.
    const auto abs_record =
        record({0x005A0000, 1, (gint32)0xFFD30000, 1, 0x00004000, 1, 0x00320000});
    const auto rel_record =
        record({0x000A0000, 2, (gint32)0xFFF60000, 2, 0x00008000, 2, 0x00640000});
    const auto cont_record = record({0x00320000, 3, 0, 0, 0x00640000, 3, 7});
    // With no other word set but the zoom and its kind, these two records show the scaling alone.
    const auto half_zoom = record({0, 0, 0, 0, 0x00008000, 1, 0});
    const auto full_zoom = record({0, 0, 0, 0, 0x00010000, 1, 0});
    const auto fresh = record({0, 0, 0, 0, 0, 0, 0});

    // Returns a call to be made later, in the loop. The inner lambda captures by value, so it
    // holds its own copy of the record and `&m` points to that copy. The error argument is NULL
    // throughout.
    auto move = [this](Command command, gint channel, const YXPTZMovement &m) {
        return [=, this] { return command(&group_, channel, &m, 0, nullptr, nullptr, nullptr); };
    };
    const auto absolute = yx_ptz_movement_handler_absolute_move;
    const auto relative = yx_ptz_movement_handler_relative_move;
    const auto start = yx_ptz_movement_handler_continuous_start;
    // `words` maps a word number to its expected value. Word 13 shows the zoom scaling: 0.25 on
    // the standard range is 0.25 * 9999 = 2499.75, or 0x09C3C000, and 0.5 is 4999.5, or
    // 0x13878000. On the wide range 0.5 is 0.5 * 19999 = 9999.5, or 0x270F8000. Without PTZ, 0.5
    // gives 0 and 1.0 gives -1. The channel decides the range, not the command. A stop sends kind
    // 3 in words 8 and 12 for pan and tilt and in word 16 for zoom.
    const struct {
        const char *what;
        std::function<gboolean()> send;
        gint channel;
        std::map<int, gint32> words;
    } cases[] = {
        {"absolute, standard zoom range",
         move(absolute, 1, abs_record),
         1,
         {{5, 0x005A0000},
          {8, 1},
          {9, (gint32)0xFFD30000},
          {12, 1},
          {13, 0x09C3C000},
          {16, 1},
          {29, 0x00320000}}},
        {"relative, wide zoom range",
         move(relative, 2, rel_record),
         2,
         {{5, 0x000A0000},
          {8, 2},
          {9, (gint32)0xFFF60000},
          {12, 2},
          {13, 0x270F8000},
          {16, 2},
          {29, 0x00640000}}},
        {"a relative record sent as absolute keeps its kinds",
         move(absolute, 1, rel_record),
         1,
         {{5, 0x000A0000},
          {8, 2},
          {9, (gint32)0xFFF60000},
          {12, 2},
          {13, 0x13878000},
          {16, 2},
          {29, 0x00640000}}},
        {"zoom 0.5, standard", move(absolute, 1, half_zoom), 1, {{13, 0x13878000}, {16, 1}}},
        {"zoom 0.5, wide", move(relative, 2, half_zoom), 2, {{13, 0x270F8000}, {16, 1}}},
        {"zoom 0.5, no PTZ", move(absolute, 3, half_zoom), 3, {{16, 1}}},
        {"zoom 1.0, no PTZ", move(relative, 3, full_zoom), 3, {{13, -1}, {16, 1}}},
        {"a fresh record moves nothing", move(absolute, 2, fresh), 2, {}},
        {"continuous start: zoom unscaled, cont_arg in word 32",
         move(start, 2, cont_record),
         2,
         {{5, 0x00320000}, {8, 3}, {13, 0x00640000}, {16, 3}, {32, 7}}},
        {"continuous start, standard",
         move(start, 1, abs_record),
         1,
         {{5, 0x005A0000},
          {8, 1},
          {9, (gint32)0xFFD30000},
          {12, 1},
          {13, 0x00004000},
          {16, 1},
          {32, 0x00320000}}},
        {"stop pan and tilt", [this] { return stop(1, TRUE, FALSE); }, 1, {{8, 3}, {12, 3}}},
        {"stop zoom", [this] { return stop(2, FALSE, TRUE); }, 2, {{16, 3}}},
        {"stop both", [this] { return stop(3, TRUE, TRUE); }, 3, {{8, 3}, {12, 3}, {16, 3}}},
        {"stop neither", [this] { return stop(1, FALSE, FALSE); }, 1, {}},
        {"any non-zero is TRUE", [this] { return stop(1, 5, -1); }, 1, {{8, 3}, {12, 3}, {16, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The double keeps the calls of earlier cases, so each case checks that it added exactly
        // one.
        const std::size_t before = zelmar_double::count(MOVE);
        EXPECT_TRUE(c.send());
        const auto calls = zelmar_double::calls_of(MOVE);
        ASSERT_EQ(calls.size(), before + 1);
        const auto &call = calls.back();
        // Guards the indexing below, which reads up to words[33].
        ASSERT_EQ(call.words.size(), 35u);
        // Stops at 34, so the last word is not compared here; the error slot is checked through
        // the flags of the recorded call further down.
        for (int word = 1; word <= 34; ++word) {
            // count() comes first because at() throws on a word that the case does not list. Words
            // 2 and 3 are then overridden, being the channel and the group name in every case.
            gint64 want = c.words.count(word) != 0 ? c.words.at(word) : 0;
            if (word == 2)
                want = c.channel;
            // Compares the address: the library hands on the caller's own name pointer, not a
            // copy. The text it points to is checked after the loop.
            if (word == 3)
                want = reinterpret_cast<gint64>(name_);
            EXPECT_EQ(call.words[word - 1], want) << "word " << word;
        }
        EXPECT_EQ(call.strings[0], "app");
        // These commands were called with a NULL error, yet the service must be given a real,
        // empty slot. The library needs one of its own to learn why a call failed.
        EXPECT_FALSE(call.error_slot_null);
        EXPECT_TRUE(call.error_slot_empty);
    }
    // The commands only read the records.
    EXPECT_EQ(
        movement_test::words_of(&abs_record),
        (std::vector<gint32>{0x005A0000, 1, (gint32)0xFFD30000, 1, 0x00004000, 1, 0x00320000}));
}

TEST_F(Commands, ServiceAnswer)
{
    const YXPTZMovement m = record({0, 0, 0, 0, 0, 0, 0});
    // Wraps the four commands so that only the error argument varies; the rest is valid, and each
    // call gets as far as the service.
    const std::vector<std::function<gboolean(GError **)>> commands = {
        [&](GError **e) {
            return yx_ptz_movement_handler_absolute_move(&group_, 1, &m, 0, nullptr, nullptr, e);
        },
        [&](GError **e) {
            return yx_ptz_movement_handler_relative_move(&group_, 1, &m, 0, nullptr, nullptr, e);
        },
        [&](GError **e) {
            return yx_ptz_movement_handler_continuous_start(&group_, 1, &m, 0, nullptr, nullptr, e);
        },
        [&](GError **e) { return stop(1, TRUE, TRUE, e); },
    };
    for (const auto &command : commands) {
        // The service's result comes back unchanged.
        zelmar_double::set_reply(MOVE, Reply{.result = 2});
        ErrorSlot slot;
        // Compared with 2 and not just taken as true, so turning the result into TRUE on the way
        // back would fail.
        EXPECT_EQ(command(slot.out()), 2);
        EXPECT_NO_YX_ERROR(slot);

        zelmar_double::set_reply(MOVE, Reply::failure("busy"));
        // The slot can be reused without clearing, because the successful call before left it
        // empty.
        EXPECT_FALSE(command(slot.out()));
        EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_MOVEMENT, "busy");
        EXPECT_FALSE(command(nullptr)); // the message is dropped, the service error freed

        // A failure without the service's error still carries one.
        zelmar_double::set_reply(MOVE, Reply::failure());
        // Here the slot holds "busy". Left there, it would stop the next call at the entry check,
        // before the service is reached.
        slot.clear();
        EXPECT_FALSE(command(slot.out()));
        EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_MOVEMENT, support::SERVICE_FAILED_SILENTLY);
    }
    // Four commands with four calls each: one success, two failures with "busy" and one silent
    // failure. Each reached the service, including the one without an error slot.
    EXPECT_EQ(zelmar_double::count(MOVE), 16u);
}

// A plain TEST without the fixture, as the conversion needs neither a handler nor the service.
// Both ends of the 32-bit range are tried along with small values of either sign.
TEST(Invoke2InvokeType, EveryValueMapsToZero)
{
    for (gint32 v : {0, 1, -1, G_MININT32, G_MAXINT32})
        EXPECT_EQ(YXPTZInvoke2InvokeType(v), 0) << v;
}

// The null flag is turned into a NULL record by the operation's `run`. This fault shares code 3
// with the other argument faults, so the message is what tells which check decided.
Fault bad_movement()
{
    return {"no record",
            [](Args &a) { a.movement_null = true; },
            {3, "The movement parameter is not valid"}};
}
// check_pair() fills in the group before it applies the faults, so the NULL set here stays.
Fault no_group()
{
    return {
        "no group", [](Args &a) { a.group = nullptr; }, {3, "The group parameter is not valid"}};
}
// The last three argument checks, in their order, shared by the record commands and the stop. They
// are kept apart from the group fault because its place differs between the two.
std::vector<Fault> invocation_faults()
{
    return {
        {"invoke type 1", [](Args &a) { a.invoke_type = 1; }, {3, "The invoke type is not valid"}},
        {"a callback",
         [](Args &a) { a.callback = true; },
         {3, "The callback_func must be set to NULL"}},
        {"user data",
         [](Args &a) { a.user_data = true; },
         {3, "The user_data must be set to NULL"}}};
}

// Builds the harness entry for a command that takes a record. The order of `faults` is the
// expected order of the checks, so moving an entry changes what is tested. With nine faults each
// command gets nine single runs and 36 pairs.
Operation record_command(const char *name, Command command)
{
    std::vector<Fault> faults = {movement_test::no_handler(), movement_test::taken_slot(),
                                 movement_test::bad_channel(), bad_movement(), no_group()};
    for (Fault &f : invocation_faults())
        faults.push_back(f);
    // Comes last because the service is called only after the arguments have passed; this is the
    // one fault here whose outcome expects a service call.
    faults.push_back(movement_test::service_failure());
    return {name, MOVE,
            [command](const Args &a, GError **error) {
                // A zeroed record is valid input, so a run in which the record is not the fault
                // goes on to the later checks.
                const YXPTZMovement m{};
                return command(a.group, a.channel, a.movement_null ? nullptr : &m, a.invoke_type,
                               movement_test::callback_of(a), movement_test::user_data_of(a),
                               error);
            },
            faults};
}

// For each pair of faults, the one checked first decides: the handler before
// the error slot, and for the three record commands the group only after the
// channel and the record; for the stop the group before the channel.
TEST_F(Commands, ChecksInTheirOrder)
{
    // With the handler checked before the error slot, a missing handler and an occupied slot
    // together do not produce the entry critical. GLib instead warns that an error would be
    // overwritten and keeps the old one, which check_pair() accepts as this case.
    std::vector<Operation> ops = {
        record_command("yx_ptz_movement_handler_absolute_move",
                       yx_ptz_movement_handler_absolute_move),
        record_command("yx_ptz_movement_handler_relative_move",
                       yx_ptz_movement_handler_relative_move),
        record_command("yx_ptz_movement_handler_continuous_start",
                       yx_ptz_movement_handler_continuous_start),
    };
    // Repeats the list instead of using record_command(): there is no record fault, and the group
    // moves ahead of the channel. Eight faults give eight single runs and 28 pairs.
    std::vector<Fault> stop_faults = {movement_test::no_handler(), movement_test::taken_slot(),
                                      no_group(), movement_test::bad_channel()};
    for (Fault &f : invocation_faults())
        stop_faults.push_back(f);
    stop_faults.push_back(movement_test::service_failure());
    ops.push_back({"yx_ptz_movement_handler_continuous_stop", MOVE,
                   [](const Args &a, GError **error) {
                       // Both flags stay TRUE, as no value of theirs is a fault.
                       return yx_ptz_movement_handler_continuous_stop(
                           a.group, a.channel, TRUE, TRUE, a.invoke_type,
                           movement_test::callback_of(a), movement_test::user_data_of(a), error);
                   },
                   stop_faults});
    for (const Operation &op : ops)
        movement_test::check_fault_order(op, &group_);
}

TEST_F(Commands, ChannelAboveTheCount)
{
    const YXPTZMovement m{};
    ErrorSlot slot;
    // The group is NULL on purpose: the record commands check the channel first, so channel 4 of
    // three must still give the range error. The stop below checks its group first and so needs a
    // valid one to reach the channel check.
    EXPECT_FALSE(
        yx_ptz_movement_handler_absolute_move(nullptr, 4, &m, 0, nullptr, nullptr, slot.out()));
    EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
    slot.clear();
    EXPECT_FALSE(stop(4, TRUE, TRUE, slot.out()));
    EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
    // Neither command may reach the service. The count starts at zero for each test, because
    // SetUp() resets the double and creating the handler sends no move.
    EXPECT_EQ(zelmar_double::count(MOVE), 0u);
}

} // namespace
