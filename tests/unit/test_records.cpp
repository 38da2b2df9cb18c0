// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Movement records: creation, destruction and what each setter stores, in
// every space and on every failure part-way through.
#include "movement_test.h"

using movement_test::MovementTest;
using movement_test::record;
using movement_test::words_of;
using support::ErrorSlot;

namespace
{

constexpr gint32 NONE = YX_PTZ_MOVEMENT_NO_VALUE;
constexpr char NO_RECORD[] = "The PTZ movement object is not created";

using Words = std::vector<gint32>;

// Adds nothing to the base fixture. Tests that need a handler call start() or create one
// themselves, because some cases must run without it.
class Records : public MovementTest
{
};

TEST_F(Records, NewRecordsHoldSevenZeroWordsAndAnyDestroyFreesAny)
{
    using Create = YXPTZMovement *(*)(GError **);
    using Destroy = gboolean (*)(YXPTZMovement *, GError **);
    const Create creates[] = {yx_ptz_absolute_movement_create, yx_ptz_relative_movement_create,
                              yx_ptz_continuous_movement_create};
    // Shifted by one against the list of creators: an absolute record is destroyed by the
    // continuous function, a relative one by the absolute function and a continuous one by the
    // relative function. Lining the two lists up would lose the point of the test.
    const Destroy destroys[] = {yx_ptz_continuous_movement_destroy,
                                yx_ptz_absolute_movement_destroy, yx_ptz_relative_movement_destroy};
    for (int i = 0; i < 3; ++i) {
        ErrorSlot slot;
        YXPTZMovement *m = creates[i](slot.out());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(words_of(m), Words(7, 0));
        EXPECT_TRUE(destroys[i](m, slot.out()));
        EXPECT_NO_YX_ERROR(slot);

        // The successful destroy left the slot empty, so it can take this error. A new slot is
        // made on each round.
        EXPECT_FALSE(destroys[i](nullptr, slot.out()));
        EXPECT_YX_ERROR(slot, 2, NO_RECORD);
    }
}

TEST_F(Records, EveryOperationMakesTheEntryCheck)
{
    ErrorSlot slot;
    slot.preset();
    // A stack record is enough because the entry check must refuse each call before the record is
    // touched. A destroy that got past the check would try to free stack memory.
    YXPTZMovement m = record({5, 1, 5, 1, 5, 1, 5});
    const Words before = words_of(&m);

    EXPECT_EQ(yx_ptz_absolute_movement_create(slot.out()), nullptr);
    support::expect_entry_critical("yx_ptz_absolute_movement_create");
    EXPECT_EQ(yx_ptz_relative_movement_create(slot.out()), nullptr);
    support::expect_entry_critical("yx_ptz_relative_movement_create");
    EXPECT_EQ(yx_ptz_continuous_movement_create(slot.out()), nullptr);
    support::expect_entry_critical("yx_ptz_continuous_movement_create");
    EXPECT_FALSE(yx_ptz_absolute_movement_destroy(&m, slot.out()));
    support::expect_entry_critical("yx_ptz_absolute_movement_destroy");
    EXPECT_FALSE(yx_ptz_relative_movement_destroy(&m, slot.out()));
    support::expect_entry_critical("yx_ptz_relative_movement_destroy");
    EXPECT_FALSE(yx_ptz_continuous_movement_destroy(&m, slot.out()));
    support::expect_entry_critical("yx_ptz_continuous_movement_destroy");
    EXPECT_FALSE(yx_ptz_absolute_movement_set_pan_tilt_zoom(&m, 0, 0, 0, 0, NONE, slot.out()));
    support::expect_entry_critical("yx_ptz_absolute_movement_set_pan_tilt_zoom");
    EXPECT_FALSE(yx_ptz_relative_movement_set_pan_tilt_zoom(&m, 0, 0, 0, 0, NONE, slot.out()));
    support::expect_entry_critical("yx_ptz_relative_movement_set_pan_tilt_zoom");
    EXPECT_FALSE(yx_ptz_continuous_movement_set_pan_tilt_zoom(&m, 1, 1, 1, 1, slot.out()));
    support::expect_entry_critical("yx_ptz_continuous_movement_set_pan_tilt_zoom");
    // Checked after all nine calls: no setter changed the record, and the error placed in the slot
    // at the start is still the one it holds.
    EXPECT_EQ(words_of(&m), before);
    EXPECT_EQ(slot.get()->code, 42);
}

// The absolute and relative setters: what a record that held `before` holds
// after the call, in the spaces set first (none: no handler, the defaults).
TEST_F(Records, AbsoluteAndRelativeSetters)
{
    // Every word is non-zero, so a word that a setter should clear but skips stays visible.
    const Words old = {11, 2, 22, 2, 33, 2, 44};
    // The words are pan, its kind, tilt, its kind, zoom, its kind, and speed last. Kind 0 means
    // that the axis does not move. Speed is multiplied by 100: 0x8000, one half, becomes 50.0 or
    // 0x00320000. Unit-less angles are multiplied by 360, so 0.5 turn becomes 180 degrees,
    // 0x00B40000. 100 turns make 36000 degrees, which exceeds 16.16 and wraps to 0x8CA00000.
    const struct {
        const char *what;
        std::optional<Words> spaces; // pan/tilt, speed, zoom; none: no handler
        gint32 pan, tilt, speed, zoom, unused;
        // A failure does not mean an unchanged record. A native zoom space clears the motion but
        // still stores the speed, and a wrong unused argument is reported only after all values
        // are written.
        Words after;      // kinds written as 1, the absolute kind
        const char *fail; // nullptr: TRUE
    } cases[] = {
        {"degrees",
         Words{1, 0, 0},
         0x005A0000,
         (gint32)0xFFD30000,
         0x00008000,
         0x00004000,
         NONE,
         {0x005A0000, 1, (gint32)0xFFD30000, 1, 0x00004000, 1, 0x00320000},
         nullptr},
        {"no handler: degrees",
         std::nullopt,
         0x005A0000,
         (gint32)0xFFD30000,
         0x00008000,
         0x00004000,
         NONE,
         {0x005A0000, 1, (gint32)0xFFD30000, 1, 0x00004000, 1, 0x00320000},
         nullptr},
        {"unit-less turns",
         Words{0, 0, 0},
         0x00008000,
         (gint32)0xFFFFC000,
         0x00010000,
         0,
         NONE,
         {0x00B40000, 1, (gint32)0xFFA60000, 1, 0, 1, 0x00640000},
         nullptr},
        {"unit-less 100 turns wrap",
         Words{0, 0, 0},
         0x00640000,
         NONE,
         0,
         NONE,
         NONE,
         {(gint32)0x8CA00000, 1, 0, 0, 0, 0, 0},
         nullptr},
        {"no pan, tilt 10",
         Words{1, 0, 0},
         NONE,
         0x000A0000,
         0,
         NONE,
         NONE,
         {0, 0, 0x000A0000, 1, 0, 0, 0},
         nullptr},
        {"pan 0 is a move to 0",
         Words{1, 0, 0},
         0,
         NONE,
         0,
         0,
         NONE,
         {0, 1, 0, 0, 0, 1, 0},
         nullptr},
        {"speed without value is scaled too",
         Words{1, 0, 0},
         NONE,
         NONE,
         NONE,
         NONE,
         NONE,
         {0, 0, 0, 0, 0, 0, (gint32)0xFFFFFF9C},
         nullptr},
        {"native zoom space: motion cleared, new speed",
         Words{1, 0, 1},
         0x005A0000,
         0x005A0000,
         0x00008000,
         0x00004000,
         NONE,
         {0, 0, 0, 0, 0, 0, 0x00320000},
         "The zoom space is not valid"},
        {"unused set: everything written",
         Words{1, 0, 0},
         0x005A0000,
         NONE,
         0x00008000,
         0x00004000,
         0,
         {0x005A0000, 1, 0, 0, 0x00004000, 1, 0x00320000},
         "The unused parameter must be set to YX_PTZ_MOVEMENT_NO_VALUE"},
    };
    for (const bool relative : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(relative ? "relative: " : "absolute: ") + c.what);
            // Needed for each case: the one without spaces must really run without a handler, and
            // the spaces of the previous case must not carry over.
            support::destroy_singletons();
            zelmar_double::reset();
            // Only the spaces of the kind under test are set. A setter that read the other kind's
            // spaces would treat unit-less values as degrees and miss the expected words.
            if (c.spaces) {
                ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr));
                const Words &s = *c.spaces;
                // The other kind's spaces stay at the defaults.
                ASSERT_TRUE((relative ? yx_ptz_movement_handler_set_relative_spaces
                                      : yx_ptz_movement_handler_set_absolute_spaces)(
                    s[0], s[1], s[2], nullptr));
            }
            YXPTZMovement m = record(old);
            ErrorSlot slot;
            const gboolean ok = (relative ? yx_ptz_relative_movement_set_pan_tilt_zoom
                                          : yx_ptz_absolute_movement_set_pan_tilt_zoom)(
                &m, c.pan, c.tilt, c.speed, c.zoom, c.unused, slot.out());
            Words want = c.after;
            // The table is written for absolute records. For relative ones a kind of 1 becomes 2,
            // while 0 stays, because an axis without a value has no kind in either.
            for (int kind : {1, 3, 5})
                if (want[kind] == 1)
                    want[kind] = relative ? 2 : 1;
            EXPECT_EQ(words_of(&m), want);
            EXPECT_EQ(ok, c.fail == nullptr);
            if (c.fail != nullptr)
                EXPECT_YX_ERROR(slot, 3, c.fail);
            else
                EXPECT_NO_YX_ERROR(slot);
        }
    }
}

TEST_F(Records, SpacesAreReadWhenTheRecordIsFilled)
{
    start();
    YXPTZMovement m{};
    ASSERT_TRUE(
        yx_ptz_absolute_movement_set_pan_tilt_zoom(&m, 0x00008000, NONE, 0, NONE, NONE, nullptr));
    EXPECT_EQ(m.pan, 0x00008000); // degrees
    // Switches the absolute pan/tilt space to unit-less after the record was filled with half a
    // degree.
    ASSERT_TRUE(yx_ptz_movement_handler_set_absolute_spaces(0, 0, 0, nullptr));
    EXPECT_EQ(m.pan, 0x00008000); // a filled record keeps its values
    // The relative spaces are their own.
    ASSERT_TRUE(
        yx_ptz_relative_movement_set_pan_tilt_zoom(&m, 0x00008000, NONE, 0, NONE, NONE, nullptr));
    EXPECT_EQ(m.pan, 0x00008000);
    ASSERT_TRUE(
        yx_ptz_absolute_movement_set_pan_tilt_zoom(&m, 0x00008000, NONE, 0, NONE, NONE, nullptr));
    // The same input now counts as half a turn, 180 degrees, although the relative setter called
    // in between still read it as half a degree.
    EXPECT_EQ(m.pan, 0x00B40000);
}

TEST_F(Records, ContinuousSetter)
{
    // Every axis value is multiplied by 100 and gets kind 3, while cont_arg goes unscaled into the
    // last word. Unlike in the absolute setter, 0 means no motion and leaves kind 0. The product
    // wraps at 32 bits: 0x7FFFFFFE * 100 ends up as -200, 0xFFFFFF38.
    const struct {
        gint32 pan, tilt, zoom, cont_arg;
        Words after;
    } cases[] = {
        {0x00008000, 0, NONE, 7, {0x00320000, 3, 0, 0, 0, 0, 7}},
        {(gint32)0xFFFF0000,
         0x00010000,
         0x00010000,
         -1,
         {(gint32)0xFF9C0000, 3, 0x00640000, 3, 0x00640000, 3, -1}},
        {NONE, NONE, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
        {1, NONE, 0x7FFFFFFE, 0, {100, 3, 0, 0, (gint32)0xFFFFFF38, 3, 0}},
    };
    start();
    for (const auto &c : cases) {
        // Filled with 9 so that axes without motion must be actively cleared to pass.
        YXPTZMovement m = record({9, 9, 9, 9, 9, 9, 9});
        ErrorSlot slot;
        EXPECT_TRUE(yx_ptz_continuous_movement_set_pan_tilt_zoom(&m, c.pan, c.tilt, c.zoom,
                                                                 c.cont_arg, slot.out()));
        EXPECT_NO_YX_ERROR(slot);
        EXPECT_EQ(words_of(&m), c.after);
    }
}

TEST_F(Records, NullRecordComesBeforeEveryOtherCheck)
{
    start();
    // Makes the absolute call wrong in three ways: no record, a native zoom space and an unused
    // argument of 0. The last two would give code 3, so code 2 shows that the record is checked
    // first.
    ASSERT_TRUE(yx_ptz_movement_handler_set_absolute_spaces(1, 0, 1, nullptr));
    ErrorSlot slot;
    EXPECT_FALSE(yx_ptz_absolute_movement_set_pan_tilt_zoom(nullptr, 0, 0, 0, 0, 0, slot.out()));
    EXPECT_YX_ERROR(slot, 2, NO_RECORD);
    // A slot that still held the previous error would trip the entry check, and the next call
    // would never reach the record check.
    slot.clear();
    EXPECT_FALSE(yx_ptz_relative_movement_set_pan_tilt_zoom(nullptr, 0, 0, 0, 0, 0, slot.out()));
    EXPECT_YX_ERROR(slot, 2, NO_RECORD);
    slot.clear();
    EXPECT_FALSE(yx_ptz_continuous_movement_set_pan_tilt_zoom(nullptr, 1, 1, 1, 1, slot.out()));
    EXPECT_YX_ERROR(slot, 2, NO_RECORD);
}

} // namespace
