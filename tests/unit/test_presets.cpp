// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The preset handler and the six preset operations: their checks and their
// order, the arguments the service gets, and the list of a query.
#include <cstring>

#include "preset_test.h"

using namespace preset_test;
using support::ErrorSlot;

namespace
{

// Builds the table that three tests loop over. An entry holds the library function's name, the
// name of the service operation it ends in, a lambda that runs it from an Args value, and the
// faults in the order the library must detect them. Reordering a fault list changes what
// check_fault_order expects, so a list has to follow the real order of the checks.
std::vector<Operation> operations()
{
    // These four checks come first in each operation, and service_failure() is last because the
    // service is reached only after the library's own checks pass. For
    // yx_ptz_preset_handler_create_preset_name the full order is slot, handler, group, channel,
    // name, number pointer, service.
    const std::vector<Fault> shared = {taken_slot(), no_handler(), no_group(), bad_channel()};
    // Works on a copy of the shared list, so the faults one operation adds don't show up in the
    // next operation's list.
    auto with = [&](std::vector<Fault> own) {
        std::vector<Fault> faults = shared;
        faults.insert(faults.end(), own.begin(), own.end());
        faults.push_back(service_failure());
        return faults;
    };
    return {
        {"yx_ptz_preset_handler_create_preset_name", "zelmar_create_preset_name",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             // Args carries only a flag for the number pointer. The lambda supplies a local
             // target, or nullptr when the flag is off, which is how the missing-pointer fault
             // reaches the library.
             gint32 number = 0;
             return yx_ptz_preset_handler_create_preset_name(
                        g, a.channel, a.preset_name, a.preset_number_ptr ? &number : nullptr, e) !=
                    FALSE;
         },
         with({no_preset_name(), no_preset_number()})},
        {"yx_ptz_preset_handler_remove_preset_number", "zelmar_remove_preset_number",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             return yx_ptz_preset_handler_remove_preset_number(g, a.channel, a.preset_number, e) !=
                    FALSE;
         },
         with({})},
        {"yx_ptz_preset_handler_remove_preset_name", "zelmar_remove_preset_name",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             return yx_ptz_preset_handler_remove_preset_name(g, a.channel, a.preset_name, e) !=
                    FALSE;
         },
         with({no_preset_name()})},
        {"yx_ptz_preset_handler_set_preset_number", "zelmar_set_preset_number",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             return yx_ptz_preset_handler_set_preset_number(g, a.channel, a.preset_number, a.extra,
                                                            e) != FALSE;
         },
         with({})},
        {"yx_ptz_preset_handler_set_preset_name", "zelmar_set_preset_name",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             return yx_ptz_preset_handler_set_preset_name(g, a.channel, a.preset_name, a.extra,
                                                          e) != FALSE;
         },
         with({no_preset_name()})},
        {"yx_ptz_preset_handler_query_presets", "zelmar_query_presets",
         [](YXPTZControlQueueGroup *g, const Args &a, GError **e) {
             // This operation returns a list instead of a gboolean, so the lambda reports success
             // only for a non-empty list. A successful query without entries therefore reads as
             // false here, and callers that run it without scripted entries must not judge it by
             // the result.
             GList *list = yx_ptz_preset_handler_query_presets(g, a.channel, a.extra, e);
             // Frees the links only and accepts NULL; the entries themselves would stay allocated.
             g_list_free(list);
             return list != nullptr;
         },
         with({})},
    };
}

using PresetHandler = PresetTest;

TEST_F(PresetHandler, CreateTakesTheChannelCountOnce)
{
    // The first creation sees three channels. The reply then drops to one, so a second creation
    // that asked again would both raise the call count and put channel 3 out of range.
    zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = 3});
    ErrorSlot slot;
    EXPECT_TRUE(yx_ptz_preset_handler_create(slot.out()));
    zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = 1});
    EXPECT_TRUE(yx_ptz_preset_handler_create(slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(zelmar_double::count("zelmar_get_num_video_channels"), 1u);

    // Channel 3 is still in range: the count of the first creation holds.
    EXPECT_TRUE(yx_ptz_preset_handler_goto_home(&group_, 3, 0, 0, 0, nullptr, nullptr, nullptr));
    // One call for the channel count and one for the move home; the second creation added none.
    EXPECT_EQ(zelmar_double::calls().size(), 2u);
}

TEST_F(PresetHandler, DestroyTwice)
{
    start();
    ErrorSlot slot;
    EXPECT_TRUE(yx_ptz_preset_handler_destroy(slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    // The slot is still empty after the successful destroy, so it can be passed again. The second
    // call has to fail on the missing instance and not on the entry check.
    EXPECT_FALSE(yx_ptz_preset_handler_destroy(slot.out()));
    EXPECT_YX_ERROR(slot, 2, "The PTZ preset handler instance is not created");
    // Only the channel count was ever asked for: presets stay in the service.
    EXPECT_EQ(zelmar_double::calls().size(), 1u);
}

TEST_F(PresetHandler, CreateAndDestroyMakeTheEntryCheck)
{
    // The slot is filled before the call. Both functions must refuse it with a critical, do none
    // of their work and leave the error in it alone.
    ErrorSlot slot;
    slot.preset();
    EXPECT_FALSE(yx_ptz_preset_handler_create(slot.out()));
    support::expect_entry_critical("yx_ptz_preset_handler_create");
    EXPECT_TRUE(zelmar_double::calls().empty());

    // The handler has to exist before destroy is tried, since otherwise a refusal would not show
    // that the entry check protected it. The removal at the end succeeds only if the instance
    // survived.
    start();
    EXPECT_FALSE(yx_ptz_preset_handler_destroy(slot.out()));
    support::expect_entry_critical("yx_ptz_preset_handler_destroy");
    EXPECT_EQ(slot.get()->code, 42);
    // Still there.
    EXPECT_TRUE(yx_ptz_preset_handler_remove_preset_number(&group_, 1, 1, nullptr));
}

TEST_F(PresetHandler, FirstFailingCheckDecides)
{
    for (const Operation &op : operations())
        check_fault_order(op);
}

TEST_F(PresetHandler, ChannelRange)
{
    start();
    for (const Operation &op : operations()) {
        // Channels count from 1 and CHANNELS itself is valid, so 0 and CHANNELS + 1 are the
        // nearest bad values. The two extremes would expose a check that converts to an index
        // first and overflows, for example by subtracting 1 from G_MININT.
        for (gint channel : {-1, 0, CHANNELS + 1, G_MININT, G_MAXINT}) {
            SCOPED_TRACE(std::string(op.name) + " channel " + std::to_string(channel));
            ErrorSlot slot;
            Args a;
            a.channel = channel;
            EXPECT_FALSE(op.run(&group_, a, slot.out()));
            EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
        }
        for (gint channel : {1, CHANNELS}) {
            SCOPED_TRACE(std::string(op.name) + " channel " + std::to_string(channel));
            // The double keeps counting across the loops, so the check compares with the count
            // before this call instead of with a fixed number.
            const auto before = zelmar_double::count(op.service_op);
            Args a;
            a.channel = channel;
            // The result is ignored on purpose: the query lambda returns false for an empty list
            // even when the service was called properly.
            op.run(&group_, a, nullptr);
            // Must be an ASSERT, because back() on the next line needs at least one recorded call.
            ASSERT_EQ(zelmar_double::count(op.service_op), before + 1);
            EXPECT_EQ(zelmar_double::calls_of(op.service_op).back().words[0], channel);
        }
    }
}

// Channel, the group's name and 0 first; the operation's values in order;
// the error slot last, empty. Numbers and arguments are passed untested.
TEST_F(PresetHandler, ServiceArguments)
{
    start();
    // A marker value. It is compared again after the loop to show that the library does not write
    // through the pointer by itself.
    gint32 number = 55;
    const gchar *name = "front door";
    const struct {
        const char *op;
        std::function<gboolean()> call;
        // Pointers are listed as their addresses, so the service must receive the caller's own
        // name and number pointers, not copies with equal text.
        std::vector<std::int64_t> words; // without the error slot
    } cases[] = {
        {"zelmar_create_preset_name",
         [&] {
             return yx_ptz_preset_handler_create_preset_name(&group_, 2, name, &number, nullptr);
         },
         {2, word(name_), 0, word(name), word(&number)}},
        {"zelmar_remove_preset_number",
         [&] { return yx_ptz_preset_handler_remove_preset_number(&group_, 1, -5, nullptr); },
         {1, word(name_), 0, -5}},
        {"zelmar_remove_preset_number",
         [&] { return yx_ptz_preset_handler_remove_preset_number(&group_, 1, 0, nullptr); },
         {1, word(name_), 0, 0}},
        {"zelmar_remove_preset_name",
         [&] { return yx_ptz_preset_handler_remove_preset_name(&group_, 2, name, nullptr); },
         {2, word(name_), 0, word(name)}},
        {"zelmar_set_preset_number",
         [&] {
             return yx_ptz_preset_handler_set_preset_number(&group_, 2, G_MININT32, -7, nullptr);
         },
         {2, word(name_), 0, G_MININT32, -7}},
        {"zelmar_set_preset_name",
         [&] {
             return yx_ptz_preset_handler_set_preset_name(&group_, 1, name, G_MAXINT32, nullptr);
         },
         {1, word(name_), 0, word(name), G_MAXINT32}},
        {"zelmar_query_presets",
         [&] { return yx_ptz_preset_handler_query_presets(&group_, 2, -3, nullptr) == nullptr; },
         {2, word(name_), 0, -3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        // Forgets the calls of the previous case, so exactly one call is expected below. The
        // handler lives in the library and stays usable.
        zelmar_double::reset();
        ASSERT_TRUE(c.call());
        const auto calls = zelmar_double::calls();
        ASSERT_EQ(calls.size(), 1u);
        const auto &call = calls[0];
        EXPECT_EQ(call.op, c.op);
        // The query gets two output addresses between its values and the error slot: four listed
        // words plus three make seven, with the outputs at indexes 4 and 5. The other operations
        // add the error slot alone.
        if (call.op == "zelmar_query_presets") {
            // Then the addresses of the array pointer and of the count.
            ASSERT_EQ(call.words.size(), c.words.size() + 3);
            EXPECT_NE(call.words[4], 0);
            EXPECT_NE(call.words[5], 0);
        } else {
            ASSERT_EQ(call.words.size(), c.words.size() + 1);
        }
        EXPECT_EQ(
            std::vector<std::int64_t>(call.words.begin(), call.words.begin() + c.words.size()),
            c.words);
        // Each case passes nullptr for its own error, yet the service must still get a real, empty
        // slot. The library therefore has to supply one itself.
        EXPECT_FALSE(call.error_slot_null);
        EXPECT_TRUE(call.error_slot_empty);
        ASSERT_FALSE(call.strings.empty());
        EXPECT_EQ(call.strings[0], "app");
    }
    EXPECT_EQ(number, 55); // the service scripted no number: nothing wrote it
}

TEST_F(PresetHandler, ServiceResultAndErrors)
{
    start();
    // A non-zero result comes back unchanged.
    zelmar_double::set_reply("zelmar_set_preset_number", Reply{.result = 7});
    // Compared with 7 and not merely tested for truth, since a result normalised to TRUE would
    // arrive as 1.
    EXPECT_EQ(yx_ptz_preset_handler_set_preset_number(&group_, 1, 1, 0, nullptr), 7);

    // The service's number arrives through the caller's pointer.
    zelmar_double::set_reply("zelmar_create_preset_name", Reply{.value = 12});
    gint32 number = 0;
    EXPECT_TRUE(yx_ptz_preset_handler_create_preset_name(&group_, 1, "x", &number, nullptr));
    EXPECT_EQ(number, 12);

    // A failure without a service error still carries one, the query's
    // included.
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        check(op, {silent_service_failure()}, silent_service_failure());
    }

    // The message is the service's, unchanged, under code 6.
    zelmar_double::set_reply("zelmar_remove_preset_name", Reply::failure("no such preset %s"));
    // The text contains %s so that a library which used it as a format string, instead of copying
    // it literally, would give a different message or read a missing argument.
    ErrorSlot slot;
    EXPECT_FALSE(yx_ptz_preset_handler_remove_preset_name(&group_, 1, "x", slot.out()));
    EXPECT_YX_ERROR(slot, 6, "no such preset %s");
}

// ---- The query's list ---------------------------------------------------------

class PresetQuery : public PresetTest
{
  protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        start();
    }

    // Entries the test owns; the library must hand them on untouched.
    std::vector<gpointer> entries(std::size_t n)
    {
        // Each entry is a separate GLib allocation, so it can be released with g_free by whoever
        // ends up owning it. Numbers and names start at 1: entries(2) gives "preset 1" and "preset
        // 2".
        std::vector<gpointer> out;
        for (std::size_t i = 0; i < n; ++i) {
            auto *p = g_new0(ZelmarPreset, 1);
            p->number = static_cast<gint32>(i + 1);
            g_snprintf(p->name, sizeof p->name, "preset %zu", i + 1);
            out.push_back(p);
        }
        return out;
    }

    // Collects the data pointers from front to back. Comparing them with the scripted vector
    // checks order, length and identity at once; a NULL list gives an empty vector.
    static std::vector<gpointer> items(GList *list)
    {
        std::vector<gpointer> out;
        for (GList *l = list; l != nullptr; l = l->next)
            out.push_back(l->data);
        return out;
    }
};

TEST_F(PresetQuery, ListsTheEntriesInTheServiceOrder)
{
    const auto three = entries(3);
    // Snapshots by value, taken before the query, since the pointers alone could not show that an
    // entry's contents were changed.
    std::vector<ZelmarPreset> copies;
    for (gpointer p : three)
        copies.push_back(*static_cast<ZelmarPreset *>(p));
    zelmar_double::set_reply("zelmar_query_presets", Reply{.presets = three});

    ErrorSlot slot;
    GList *list = yx_ptz_preset_handler_query_presets(&group_, 1, 0, slot.out());
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(items(list), three);
    EXPECT_EQ(g_list_last(list)->next, nullptr);
    ASSERT_EQ(list->prev, nullptr);
    EXPECT_EQ(list->next->prev, list);
    for (std::size_t i = 0; i < three.size(); ++i)
        EXPECT_EQ(std::memcmp(three[i], &copies[i], sizeof(ZelmarPreset)), 0);
    // The array is gone (the leak checkers would see it); the entries are
    // the caller's.
    g_list_free_full(list, g_free);
}

TEST_F(PresetQuery, TheLargestCountComesBackWhole)
{
    // 65535 entries, the most a 16-bit unsigned count can express. Read as a signed 16-bit number
    // the same count would be -1.
    const auto all = entries(G_MAXUINT16);
    zelmar_double::set_reply("zelmar_query_presets", Reply{.presets = all});
    GList *list = yx_ptz_preset_handler_query_presets(&group_, 1, 0, nullptr);
    EXPECT_EQ(items(list), all);
    g_list_free_full(list, g_free);
}

TEST_F(PresetQuery, NoEntriesIsAnEmptyListWithoutError)
{
    ErrorSlot slot;
    zelmar_double::set_reply("zelmar_query_presets", Reply{});
    // NULL is both the empty list and the failure result, so only the empty error slot tells them
    // apart.
    EXPECT_EQ(yx_ptz_preset_handler_query_presets(&group_, 1, 0, slot.out()), nullptr);
    EXPECT_NO_YX_ERROR(slot);

    // A success without an array is an empty list too, whatever the count.
    zelmar_double::set_reply("zelmar_query_presets", Reply{.presets_array_null = true, .count = 3});
    EXPECT_EQ(yx_ptz_preset_handler_query_presets(&group_, 1, 0, slot.out()), nullptr);
    EXPECT_NO_YX_ERROR(slot);
}

TEST_F(PresetQuery, AFailureFreesWhatTheServiceHandedBack)
{
    // The leak checkers see the entries and the array if they stay behind.
    zelmar_double::set_reply("zelmar_query_presets",
                             Reply{.result = FALSE, .error = "busy", .presets = entries(2)});
    // The two scripted entries are not freed here: on failure the library has to release them
    // along with the array, because the caller gets no list to free.
    ErrorSlot slot;
    EXPECT_EQ(yx_ptz_preset_handler_query_presets(&group_, 1, 0, slot.out()), nullptr);
    EXPECT_YX_ERROR(slot, 6, "busy");
}

TEST_F(PresetQuery, TheCountDecidesHowManyEntriesAreTaken)
{
    const auto three = entries(3);
    // The script offers three entries but reports a count of 2, so the library must stop after the
    // second even though the array goes on.
    zelmar_double::set_reply("zelmar_query_presets", Reply{.presets = three, .count = 2});
    GList *list = yx_ptz_preset_handler_query_presets(&group_, 1, 0, nullptr);
    EXPECT_EQ(items(list), std::vector<gpointer>(three.begin(), three.begin() + 2));
    g_list_free_full(list, g_free);
    // The third entry was never handed over in the list, so it still belongs to the test.
    g_free(three[2]);
}

} // namespace
