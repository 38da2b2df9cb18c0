// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The control-queue instance, the application group and the queue requests,
// checked against what the service double received.
#include <cstring>

#include "support.h"
#include "zelmar_double.h"

using support::ErrorSlot;
using zelmar_double::Reply;

namespace
{

// Each test drives the public control-queue calls and then reads back what the double recorded.
// The order is fixed: the instance comes first, then its single group, then requests that pass
// that group. Replies have to be set before the call that triggers them, since the library calls
// the service during that call.
class ControlQueue : public support::LibraryTest
{
  protected:
    // An instance with a group named "app" on a camera of `channels` channels.
    YXPTZControlQueueGroup *start(gint channels = 1)
    {
        // Creating the instance asks for the channel count, so the reply must be in place before
        // the next line. The count then bounds the channels a request accepts: with 2, channels 1
        // and 2 pass while 0 and 3 are refused.
        zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = channels});
        EXPECT_TRUE(yx_ptz_control_queue_create(nullptr));
        YXPTZControlQueueGroup *group =
            yx_ptz_control_queue_create_app_group_instance("app", nullptr);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. On failure
        // the caller therefore goes on with a null group.
        EXPECT_NE(group, nullptr);
        return group;
    }
};

TEST_F(ControlQueue, CreateTwiceAsksForTheChannelCountOnce)
{
    // Creating an instance that already exists succeeds without an error, and the count of 1 shows
    // that the second call stops before the service.
    ErrorSlot slot;
    EXPECT_TRUE(yx_ptz_control_queue_create(slot.out()));
    EXPECT_TRUE(yx_ptz_control_queue_create(slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(zelmar_double::count("zelmar_get_num_video_channels"), 1u);
}

TEST_F(ControlQueue, GroupIsAddedWithTheSevenArgumentsAndKeepsItsOwnName)
{
    // The value is the group id the double hands back. It is 7 here so that the removal at the end
    // can be matched to this group.
    zelmar_double::set_reply("zelmar_add_user_group", Reply{.value = 7});
    ASSERT_TRUE(yx_ptz_control_queue_create(nullptr));
    // A heap string, so that it can be overwritten and freed later while the group is still alive.
    gchar *name = g_strdup("camera-app");
    YXPTZControlQueueGroup *group = yx_ptz_control_queue_create_app_group_instance(name, nullptr);
    ASSERT_NE(group, nullptr);

    const auto calls = zelmar_double::calls_of("zelmar_add_user_group");
    ASSERT_EQ(calls.size(), 1u);
    const auto &w = calls[0].words;
    ASSERT_EQ(w.size(), 8u); // name, 0, 60, 0, 180, id pointer, id before the call, error slot
    EXPECT_EQ(w[0], reinterpret_cast<gint64>(name)); // the caller's string, not a copy
    EXPECT_EQ(calls[0].strings[0], "camera-app");
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 60);
    EXPECT_EQ(w[3], 0);
    EXPECT_EQ(w[4], 180);
    // The id variable holds -1 before the call. A service that never writes it is thus seen as a
    // failure, although 0 is a valid id.
    EXPECT_EQ(w[6], -1);
    EXPECT_FALSE(calls[0].error_slot_null);
    EXPECT_TRUE(calls[0].error_slot_empty);

    // Overwriting before freeing makes a kept pointer show up: a group that still pointed at the
    // caller's string would no longer read "camera-app".
    std::memset(name, 'x', std::strlen(name));
    g_free(name);
    // Reads the group's first word as a string pointer, which ties the test to the name being the
    // first member of the group.
    EXPECT_STREQ(reinterpret_cast<const gchar *const *>(group)[0], "camera-app");
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(nullptr), group);

    // Destroying the instance removes the group under its id.
    EXPECT_TRUE(yx_ptz_control_queue_destroy(nullptr));
    const auto removals = zelmar_double::calls_of("zelmar_remove_user_group");
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].words[0], 7);
}

TEST_F(ControlQueue, ServiceAnswersToGroupCreation)
{
    // The id alone decides. 0 and 7 give a group, and the error "noise" beside 7 does not reach
    // the caller; -1 gives none, even where the service returns TRUE. A failure always fills the
    // slot, with the service's message or with the library's own text when there is none.
    const struct {
        const char *what;
        Reply reply;
        bool created;
        const char *message; // nullptr: the slot stays empty
    } cases[] = {
        {"id 0 is a group", Reply{.value = 0}, true, nullptr},
        {"id 7 with an error is a group", Reply{.error = "noise", .value = 7}, true, nullptr},
        {"id -1 with busy", Reply{.result = TRUE, .error = "busy", .value = -1}, false, "busy"},
        {"id -1 without an error", Reply{.value = -1}, false, support::SERVICE_FAILED_SILENTLY},
        {"id untouched stays -1", Reply{}, false, support::SERVICE_FAILED_SILENTLY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a group, and destroying it calls the service. That
        // happens before the double is reset, and the reply for this case is set only afterwards.
        support::destroy_singletons();
        zelmar_double::reset();
        zelmar_double::set_reply("zelmar_add_user_group", c.reply);
        ASSERT_TRUE(yx_ptz_control_queue_create(nullptr));
        ErrorSlot slot;
        YXPTZControlQueueGroup *group =
            yx_ptz_control_queue_create_app_group_instance("app", slot.out());
        EXPECT_EQ(group != nullptr, c.created);
        if (c.message != nullptr)
            EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_CONTROL_QUEUE, c.message);
        else
            EXPECT_NO_YX_ERROR(slot);
        if (!c.created) {
            // The instance stays without a group, so a later call may succeed.
            zelmar_double::set_reply("zelmar_add_user_group", Reply{.value = 3});
            EXPECT_NE(yx_ptz_control_queue_create_app_group_instance("app", nullptr), nullptr);
        }
    }
}

TEST_F(ControlQueue, InstanceAndGroupFailures)
{
    ErrorSlot slot;
    // The codes are written as numbers to pin their values: 2 when an instance or group is missing
    // or already there, 3 for a bad argument.
    EXPECT_FALSE(yx_ptz_control_queue_destroy(slot.out()));
    EXPECT_YX_ERROR(slot, 2, "The PTZ control queue instance is not created");
    // The slot is emptied between calls because every entry point refuses a slot that already
    // holds an error, which would hide the check under test.
    slot.clear();
    EXPECT_EQ(yx_ptz_control_queue_create_app_group_instance("app", slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 2, "The PTZ control queue instance is not created");
    slot.clear();
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 2, "The PTZ control queue instance is not created");

    ASSERT_TRUE(yx_ptz_control_queue_create(nullptr));
    slot.clear();
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 2, "The application group instance is not created");

    slot.clear();
    // A null name is refused before the service is reached, hence the count of 0 below. It also
    // leaves the instance without a group, so the creation after it can succeed.
    EXPECT_EQ(yx_ptz_control_queue_create_app_group_instance(nullptr, slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 3, "Invalid application name");
    EXPECT_EQ(zelmar_double::count("zelmar_add_user_group"), 0u);

    // The empty name is a name like any other.
    YXPTZControlQueueGroup *group = yx_ptz_control_queue_create_app_group_instance("", nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(zelmar_double::calls_of("zelmar_add_user_group")[0].strings[0], "");

    slot.clear();
    // The second group is turned down without a service call: the count stays at 1 and the first
    // group remains the current one.
    EXPECT_EQ(yx_ptz_control_queue_create_app_group_instance("other", slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 2, "The application group instance is already created");
    EXPECT_EQ(zelmar_double::count("zelmar_add_user_group"), 1u);
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(nullptr), group);
}

TEST_F(ControlQueue, RefusedRemovalStillFreesEverything)
{
    start();
    zelmar_double::set_reply("zelmar_remove_user_group", Reply::failure("in use"));
    ErrorSlot slot;
    EXPECT_FALSE(yx_ptz_control_queue_destroy(slot.out()));
    EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_CONTROL_QUEUE, "in use");

    // No instance is left; a new one starts without a group.
    ASSERT_TRUE(yx_ptz_control_queue_create(nullptr));
    slot.clear();
    // Create also returns TRUE for an instance that already exists, so its result alone proves
    // nothing. The missing group is what shows that the old instance went away despite the FALSE
    // from destroy.
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 2, "The application group instance is not created");

    // A refusal without the service's error still carries one.
    ASSERT_NE(yx_ptz_control_queue_create_app_group_instance("app", nullptr), nullptr);
    zelmar_double::set_reply("zelmar_remove_user_group", Reply::failure());
    slot.clear();
    EXPECT_FALSE(yx_ptz_control_queue_destroy(slot.out()));
    EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_CONTROL_QUEUE, support::SERVICE_FAILED_SILENTLY);
}

TEST_F(ControlQueue, EntryCheckNamesEachOperation)
{
    start();
    ErrorSlot slot;
    // Fills the slot with an error of code 42, so each call below must stop at its entry check.
    slot.preset();
    gint32 a, b, c;
    YXPTZControlQueueGroup *group = yx_ptz_control_queue_get_app_group_instance(nullptr);
    // Taken after the group lookup, so any difference at the end comes from the refused calls.
    const auto calls_before = zelmar_double::calls().size();

    // With an instance present this call would normally return TRUE, so FALSE shows that the slot
    // is checked first.
    EXPECT_FALSE(yx_ptz_control_queue_create(slot.out()));
    support::expect_entry_critical("yx_ptz_control_queue_create");
    EXPECT_EQ(yx_ptz_control_queue_create_app_group_instance("x", slot.out()), nullptr);
    support::expect_entry_critical("yx_ptz_control_queue_create_app_group_instance");
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(slot.out()), nullptr);
    support::expect_entry_critical("yx_ptz_control_queue_get_app_group_instance");
    EXPECT_FALSE(yx_ptz_control_queue_request(group, 1, 0, &a, &b, &c, slot.out()));
    support::expect_entry_critical("yx_ptz_control_queue_request");
    EXPECT_FALSE(yx_ptz_control_queue_destroy(slot.out()));
    support::expect_entry_critical("yx_ptz_control_queue_destroy");

    EXPECT_EQ(slot.get()->code, 42); // the earlier error stays
    EXPECT_EQ(zelmar_double::calls().size(), calls_before);
    // Had the refused destroy done any work, the group would be gone by now.
    EXPECT_EQ(yx_ptz_control_queue_get_app_group_instance(nullptr), group);
}

TEST_F(ControlQueue, RequestReachesTheServiceWithItsEightArguments)
{
    YXPTZControlQueueGroup *group = start(2);
    // A result of 2 rather than 1 exposes any conversion to TRUE on the way back. The three
    // numbers are what the double writes through the out pointers, in the order position, time,
    // poll.
    zelmar_double::set_reply("zelmar_queue", Reply{.result = 2, .queue_outs = {{1, 5, 30}}});
    // 0 to 3 are all the accepted requests; RequestChecksInTheirOrder covers -1 and 4 on either
    // side.
    for (gint32 request = 0; request < 4; ++request) {
        SCOPED_TRACE(request);
        // -9 matches none of the replies 1, 5 and 30, so the later checks pass only if each
        // variable was written.
        gint32 pos = -9, time = -9, poll = -9;
        ErrorSlot slot;
        EXPECT_EQ(yx_ptz_control_queue_request(group, 2, request, &pos, &time, &poll, slot.out()),
                  2); // the service's result, unchanged
        EXPECT_NO_YX_ERROR(slot);
        const auto call = zelmar_double::calls_of("zelmar_queue").back();
        ASSERT_EQ(call.words.size(), 8u);
        EXPECT_EQ(call.words[0], 2);
        // Strings are indexed apart from the words: the name is the second argument, yet the first
        // string.
        EXPECT_EQ(call.strings[0], "app");
        EXPECT_EQ(call.words[2], 0);
        EXPECT_EQ(call.words[3], request);
        // The caller's own pointers go through to the service, with no local variables in between.
        EXPECT_EQ(call.words[4], reinterpret_cast<gint64>(&pos));
        EXPECT_EQ(call.words[5], reinterpret_cast<gint64>(&time));
        EXPECT_EQ(call.words[6], reinterpret_cast<gint64>(&poll));
        EXPECT_FALSE(call.error_slot_null);
        EXPECT_TRUE(call.error_slot_empty);
        EXPECT_EQ(pos, 1);
        EXPECT_EQ(time, 5);
        EXPECT_EQ(poll, 30);
    }
}

TEST_F(ControlQueue, RequestServiceFailures)
{
    YXPTZControlQueueGroup *group = start();
    gint32 a, b, c;
    ErrorSlot slot;
    zelmar_double::set_reply("zelmar_queue", Reply::failure("busy"));
    EXPECT_FALSE(yx_ptz_control_queue_request(group, 1, 0, &a, &b, &c, slot.out()));
    EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_CONTROL_QUEUE, "busy");

    slot.clear();
    zelmar_double::set_reply("zelmar_queue", Reply::failure());
    EXPECT_FALSE(yx_ptz_control_queue_request(group, 1, 0, &a, &b, &c, slot.out()));
    EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_CONTROL_QUEUE, support::SERVICE_FAILED_SILENTLY);
    // Without a slot the failure is still reported through the return value.
    EXPECT_FALSE(yx_ptz_control_queue_request(group, 1, 0, &a, &b, &c, nullptr));
}

// Which check wins when several arguments are wrong at once.
TEST_F(ControlQueue, RequestChecksInTheirOrder)
{
    YXPTZControlQueueGroup *group = start(2);
    // Distinct starting values, compared again after the table to show that a refused request
    // leaves the outputs alone.
    gint32 a = 11, b = 12, c = 13;
    // Most rows break several arguments at once, and the message names the check that came first.
    // Channel 0 with request 9, for instance, reports the channel. The last row uses channel 2 and
    // request 3, the top of both ranges, so only the null poll pointer can fail.
    const struct {
        const char *what;
        YXPTZControlQueueGroup *group;
        gint channel;
        gint32 request;
        gint32 *pos, *time, *poll;
        const char *message;
    } cases[] = {
        {"group before channel", nullptr, 0, 9, nullptr, nullptr, nullptr,
         "The group parameter is not valid"},
        {"channel before request", group, 0, 9, &a, &b, &c, "The video channel is out of range"},
        {"channel above the count", group, 3, 0, &a, &b, &c, "The video channel is out of range"},
        {"negative channel", group, -1, 0, &a, &b, &c, "The video channel is out of range"},
        {"request before pointers", group, 1, 4, nullptr, &b, &c, "Invalid request"},
        {"negative request", group, 1, -1, &a, &b, &c, "Invalid request"},
        {"queue_pos first", group, 1, 0, nullptr, nullptr, nullptr,
         "The queue_pos parameter is not valid"},
        {"then time_to_pos_one", group, 1, 0, &a, nullptr, nullptr,
         "The time_to_pos_one parameter is not valid"},
        {"then poll_time", group, 2, 3, &a, &b, nullptr, "The poll_time parameter is not valid"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        ErrorSlot slot;
        EXPECT_FALSE(yx_ptz_control_queue_request(t.group, t.channel, t.request, t.pos, t.time,
                                                  t.poll, slot.out()));
        EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_PARAMETER, t.message);
    }
    EXPECT_EQ(zelmar_double::count("zelmar_queue"), 0u);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 13);

    // Without an instance, code 2 comes before the group.
    ASSERT_TRUE(yx_ptz_control_queue_destroy(nullptr));
    ErrorSlot slot;
    EXPECT_FALSE(
        yx_ptz_control_queue_request(nullptr, 0, 9, nullptr, nullptr, nullptr, slot.out()));
    EXPECT_YX_ERROR(slot, 2, "The PTZ control queue instance is not created");
}

TEST_F(ControlQueue, ZeroChannelsFailsEveryRequest)
{
    // The instance and group are still created with no channels. The range 1 to 0 is empty, so
    // even channel 1 is refused.
    YXPTZControlQueueGroup *group = start(0);
    gint32 a, b, c;
    ErrorSlot slot;
    EXPECT_FALSE(yx_ptz_control_queue_request(group, 1, 0, &a, &b, &c, slot.out()));
    EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
}

} // namespace
