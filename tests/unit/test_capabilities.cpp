// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The capability list: the names of the set bits in table order, as fresh
// copies, and the records the service hands back always freed.
#include "movement_test.h"

using movement_test::caps_reply;
using movement_test::MovementTest;
using movement_test::Operation;
using support::ErrorSlot;
using zelmar_double::Reply;

namespace
{

constexpr char CAPS[] = "zelmar_get_ptz_driver_capabilities";

// Copies each string, so the result stays valid after the list is freed. NULL, which is GLib's
// empty list, gives an empty vector.
std::vector<std::string> names_of(GList *list)
{
    std::vector<std::string> names;
    for (GList *l = list; l != nullptr; l = l->next)
        names.emplace_back(static_cast<const char *>(l->data));
    return names;
}

class Capabilities : public MovementTest
{
  protected:
    // The base SetUp() has to run first: it destroys old singletons and resets the double, which
    // would undo the handler and the replies that start() puts in place. Both channels are probed
    // with the same mask.
    void SetUp() override
    {
        MovementTest::SetUp();
        start({caps_reply(0x3FF), caps_reply(0x3FF)});
    }
};

// The masks are scripted after the handler was created with 0x3FF for both channels, so the
// expected names can only come from asking the service again on each call, not from the probe made
// at creation.
TEST_F(Capabilities, NamesOfTheSetBitsInTableOrder)
{
    const std::vector<std::string> all = {
        "YX_PTZ_MOVE_ABS_PAN",  "YX_PTZ_MOVE_REL_PAN",  "YX_PTZ_MOVE_CONT_PAN",
        "YX_PTZ_MOVE_ABS_TILT", "YX_PTZ_MOVE_REL_TILT", "YX_PTZ_MOVE_CONT_TILT",
        "YX_PTZ_MOVE_ABS_ZOOM", "YX_PTZ_MOVE_REL_ZOOM", "YX_PTZ_MOVE_CONT_ZOOM"};
    // Bit n selects entry n of `all`. 0x049 has bits 0, 3 and 6 set, which picks the three ABS
    // names; 0x124 has bits 2, 5 and 8, the three CONT names. 0x200 is bit 9, one past the last
    // name, so it gives an empty list just as 0 does.
    const struct {
        guint32 mask;
        std::vector<std::string> names;
    } cases[] = {
        {0x1FF, all},
        {0xFFFFFFFF, all}, // bits above 0x100 name nothing
        {0x049, {"YX_PTZ_MOVE_ABS_PAN", "YX_PTZ_MOVE_ABS_TILT", "YX_PTZ_MOVE_ABS_ZOOM"}},
        {0x124, {"YX_PTZ_MOVE_CONT_PAN", "YX_PTZ_MOVE_CONT_TILT", "YX_PTZ_MOVE_CONT_ZOOM"}},
        {0x200, {}},
        {0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask);
        zelmar_double::set_reply(CAPS, caps_reply(c.mask));
        ErrorSlot slot;
        GList *list = yx_ptz_movement_handler_get_move_capabilities(2, slot.out());
        // An empty list is NULL, the same value a failure returns, so the empty slot is what shows
        // that the call succeeded.
        EXPECT_NO_YX_ERROR(slot);
        EXPECT_EQ(names_of(list), c.names);
        // The caller owns both the nodes and the strings. For the empty list this is a call on
        // NULL, which GLib accepts.
        g_list_free_full(list, g_free);
        // Creating the handler probed the channels through the same service operation, so the call
        // made by this case is the last one recorded. Its first word is the channel asked for.
        const auto call = zelmar_double::calls_of(CAPS).back();
        EXPECT_EQ(call.words[0], 2);
        EXPECT_FALSE(call.error_slot_null);
    }
}

TEST_F(Capabilities, EveryListIsItsOwn)
{
    zelmar_double::set_reply(CAPS, caps_reply(0x003));
    GList *first = yx_ptz_movement_handler_get_move_capabilities(1, nullptr);
    GList *second = yx_ptz_movement_handler_get_move_capabilities(1, nullptr);
    ASSERT_EQ(g_list_length(first), 2u);
    // Compares the pointers, not the text: equal names must still be separate allocations.
    EXPECT_NE(first->data, second->data);
    // Scribbling over one list's strings touches neither the other nor the table.
    for (GList *l = first; l != nullptr; l = l->next)
        static_cast<char *>(l->data)[0] = '#';
    // The first list is freed before the second is read, so a string shared between them would
    // show up as damaged or freed memory.
    g_list_free_full(first, g_free);
    EXPECT_EQ(names_of(second),
              (std::vector<std::string>{"YX_PTZ_MOVE_ABS_PAN", "YX_PTZ_MOVE_REL_PAN"}));
    g_list_free_full(second, g_free);
    // A list built after the scribbling shows that the table is intact: had the first list pointed
    // into it, this name would now begin with '#'.
    GList *third = yx_ptz_movement_handler_get_move_capabilities(1, nullptr);
    EXPECT_EQ(names_of(third)[0], "YX_PTZ_MOVE_ABS_PAN");
    g_list_free_full(third, g_free);
}

TEST_F(Capabilities, ChecksInTheirOrder)
{
    // The faults stand in the order of the checks, and here the error slot comes before the
    // handler, the reverse of the movement commands. Four faults make four single runs and six
    // pairs.
    const Operation op{"yx_ptz_movement_handler_get_move_capabilities",
                       CAPS,
                       [](const movement_test::Args &a, GError **error) {
                           GList *list =
                               yx_ptz_movement_handler_get_move_capabilities(a.channel, error);
                           // Whether there was a list is noted before it is freed, since the
                           // harness wants a gboolean and the list must not outlive the run.
                           const gboolean got = list != nullptr;
                           g_list_free_full(list, g_free);
                           return got;
                       },
                       {movement_test::taken_slot(), movement_test::no_handler(),
                        movement_test::bad_channel(), movement_test::service_failure()}};
    movement_test::check_fault_order(op, &group_);

    // Above the count, and without a handler whatever the channel.
    ErrorSlot slot;
    // Uses the handler left by the last harness run, whose single fault was the failing service.
    // That reply is still set, so getting the range error also shows that the channel is checked
    // before the service is asked.
    EXPECT_EQ(yx_ptz_movement_handler_get_move_capabilities(3, slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
    support::destroy_singletons();
    // The slot still holds the range error. Passing it on uncleared would trip the entry check,
    // which logs a critical and leaves the old error in place.
    slot.clear();
    EXPECT_EQ(yx_ptz_movement_handler_get_move_capabilities(1, slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 2, "The PTZ movement handler instance is not created");
}

// Odd answers of the service: none of them leaks or reaches the caller as a
// list (the ASan run sees a leaked record), and every failure carries an
// error.
TEST_F(Capabilities, OddServiceAnswers)
{
    // The result says failure although a record is attached. The library has to free that record
    // and still return NULL with the service's message.
    Reply failure_with_record = caps_reply(0x1FF);
    failure_with_record.result = FALSE;
    failure_with_record.error = "busy";
    // The same contradiction with no error set, so the library has to supply the message itself.
    Reply quiet_failure_with_record = caps_reply(0x1FF);
    quiet_failure_with_record.result = FALSE;
    const struct {
        const char *what;
        Reply reply;
        const char *message; // nullptr: the slot stays empty
    } cases[] = {
        {"success without a record", Reply{}, nullptr},
        {"failure with a record", failure_with_record, "busy"},
        {"quiet failure with a record", quiet_failure_with_record,
         support::SERVICE_FAILED_SILENTLY},
        {"quiet failure", Reply::failure(), support::SERVICE_FAILED_SILENTLY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zelmar_double::set_reply(CAPS, c.reply);
        ErrorSlot slot;
        EXPECT_EQ(yx_ptz_movement_handler_get_move_capabilities(1, slot.out()), nullptr);
        // Success without a record gives NULL and no error, so a caller cannot take NULL alone as
        // a failure.
        if (c.message != nullptr)
            EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_MOVEMENT, c.message);
        else
            EXPECT_NO_YX_ERROR(slot);
        // Repeats the call without a slot: the record and the service's error then have to be
        // freed with nowhere to report them.
        EXPECT_EQ(yx_ptz_movement_handler_get_move_capabilities(1, nullptr), nullptr);
    }
}

} // namespace
