// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The movement handler: the channel probe and zoom scales, the space setters
// and getters, and the spaces under concurrent use.
#include <atomic>
#include <thread>

#include "movement_test.h"

using movement_test::caps_reply;
using movement_test::MovementTest;
using support::ErrorSlot;
using zelmar_double::Reply;

namespace
{

constexpr char NO_PTZ[] = "Could not create the movement handler. There are no video channels or "
                          "view areas with PTZ functionality enabled.";
constexpr char NO_HANDLER[] = "The PTZ movement handler instance is not created";

class MovementHandler : public MovementTest
{
  protected:
    // The zoom scale of a channel, as an absolute move of unit-less zoom 1.0
    // sends it.
    YXPTZFixed scale_of(gint channel)
    {
        const YXPTZMovement m = movement_test::record({0, 0, 0, 0, 0x00010000, 1, 0});
        EXPECT_TRUE(yx_ptz_movement_handler_absolute_move(&group_, channel, &m, 0, nullptr, nullptr,
                                                          nullptr));
        // Word 12 carries the zoom sent to the service. Multiplying by 1.0 leaves the scale
        // unchanged, so it can be read off directly: 0x4E1F0000 is 19999.0 and 0x270F0000 is
        // 9999.0. The newest call is taken, so earlier moves do not matter.
        return static_cast<YXPTZFixed>(
            zelmar_double::calls_of("zelmar_move_ptz_ext").back().words[12]);
    }

    // Seven values in a fixed order: absolute pan-tilt, its speed and zoom, the same three for
    // relative moves, then the continuous speed. Expected lists in the tests follow this order.
    static std::vector<gint32> spaces()
    {
        return {yx_ptz_movement_handler_get_abs_pan_tilt_space(),
                yx_ptz_movement_handler_get_abs_pan_tilt_speed_space(),
                yx_ptz_movement_handler_get_abs_zoom_space(),
                yx_ptz_movement_handler_get_rel_pan_tilt_space(),
                yx_ptz_movement_handler_get_rel_pan_tilt_speed_space(),
                yx_ptz_movement_handler_get_rel_zoom_space(),
                yx_ptz_movement_handler_get_cont_pan_tilt_speed_space()};
    }
};

// Only the absolute and relative pan-tilt spaces start at 1. The getters give the same values when
// there is no handler.
const std::vector<gint32> DEFAULT_SPACES = {1, 0, 0, 1, 0, 0, 0};

TEST_F(MovementHandler, ProbesEveryChannelAndFixesItsZoomScale)
{
    // The probe reports success but hands over no record.
    const Reply no_record{};
    // Every bit from 0x001 to 0x200 is set here, yet the result is FALSE. The library must go by
    // the result and ignore what the record says.
    Reply failure_with_record = caps_reply(0x3FF);
    failure_with_record.result = FALSE;
    // Bit 0x200 of the capabilities picks the scale. 0x241 contains it and gives 0x4E1F0000; 0x1FF
    // has all nine bits below it but not the bit itself and gives 0x270F0000, as does 0. A channel
    // without PTZ keeps its place in the list with scale -1.
    const struct {
        const char *what;
        gint count;
        // The answers to the probes in channel order. Its size is also the number of probes
        // expected.
        std::vector<Reply> probes;
        std::vector<YXPTZFixed> scales; // empty: creation fails
    } cases[] = {
        {"wide, then failing", 2, {caps_reply(0x241), Reply::failure("no ptz")}, {0x4E1F0000, -1}},
        {"standard range", 1, {caps_reply(0x1FF)}, {0x270F0000}},
        {"failing, then standard", 2, {Reply::failure(), caps_reply(0)}, {-1, 0x270F0000}},
        {"no channel", 0, {}, {}},
        {"a negative count is no channel", -3, {}, {}},
        {"every probe fails", 2, {Reply::failure(), Reply::failure()}, {}},
        {"success without a record is no PTZ", 1, {no_record}, {}},
        {"no record, then wide", 2, {no_record, caps_reply(0x200)}, {-1, 0x4E1F0000}},
        // The record beside a failure is freed (the ASan run sees a leak otherwise).
        {"failure with a record is no PTZ",
         2,
         {failure_with_record, caps_reply(0x1FF)},
         {-1, 0x270F0000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A handler left from the row before would make the create below return without probing.
        support::destroy_singletons();
        zelmar_double::reset();
        zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = c.count});
        for (const Reply &probe : c.probes)
            zelmar_double::push_reply("zelmar_get_ptz_driver_capabilities", probe);

        ErrorSlot slot;
        const gboolean created = yx_ptz_movement_handler_create(slot.out());
        EXPECT_EQ(zelmar_double::count("zelmar_get_num_video_channels"), 1u);
        const auto probes = zelmar_double::calls_of("zelmar_get_ptz_driver_capabilities");
        // Every channel is probed, even after one has been found with PTZ, and a count of 0 or -3
        // leads to no probe at all.
        ASSERT_EQ(probes.size(), c.probes.size());
        for (std::size_t i = 0; i < probes.size(); ++i) {
            // Channels are numbered from 1, so the probe at index 0 is for channel 1.
            EXPECT_EQ(probes[i].words[0], static_cast<gint64>(i + 1));
            // Probing with a null slot keeps the service's error away from the caller: one failing
            // channel is normal as long as another has PTZ.
            EXPECT_TRUE(probes[i].error_slot_null);
        }
        if (c.scales.empty()) {
            EXPECT_FALSE(created);
            EXPECT_YX_ERROR(slot, 2, NO_PTZ);
            // The spaces can be read without a handler and then give the defaults.
            EXPECT_EQ(spaces(), DEFAULT_SPACES);
            slot.clear();
            EXPECT_FALSE(yx_ptz_movement_handler_destroy(slot.out()));
            EXPECT_YX_ERROR(slot, 2, NO_HANDLER);
            continue;
        }
        ASSERT_TRUE(created);
        EXPECT_NO_YX_ERROR(slot);
        for (std::size_t i = 0; i < c.scales.size(); ++i)
            EXPECT_EQ(scale_of(static_cast<gint>(i + 1)), c.scales[i]) << "channel " << i + 1;
        // The channel count bounds the channels.
        slot.clear();
        const YXPTZMovement m{};
        // The first channel past the end: with a count of 2, channel 3 is refused while 1 and 2
        // were accepted above.
        EXPECT_FALSE(yx_ptz_movement_handler_absolute_move(&group_, c.count + 1, &m, 0, nullptr,
                                                           nullptr, slot.out()));
        EXPECT_YX_ERROR(slot, 3, "The video channel is out of range");
    }
}

TEST_F(MovementHandler, CreateOnAnExistingHandlerChangesNothing)
{
    start_with_scales({true});
    // Moves the absolute spaces away from their defaults; a create that replaced the handler would
    // show up as a return to them.
    ASSERT_TRUE(yx_ptz_movement_handler_set_absolute_spaces(0, 0, 1, nullptr));
    const auto calls = zelmar_double::calls().size();

    ErrorSlot slot;
    // FALSE with an empty slot is how an existing handler is reported, unlike a real failure,
    // which sets an error. Callers cannot rely on an error being there.
    EXPECT_FALSE(yx_ptz_movement_handler_create(slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(zelmar_double::calls().size(), calls);
    EXPECT_EQ(spaces(), (std::vector<gint32>{0, 0, 1, 1, 0, 0, 0}));
    // Checked last because scale_of() makes a service call of its own, which would upset the call
    // count compared above.
    EXPECT_EQ(scale_of(1), 0x4E1F0000);
}

TEST_F(MovementHandler, DestroyThenCreateStartsFromTheDefaults)
{
    start();
    // Together with the next line this changes both pan-tilt spaces from 1 to 0 and both zoom
    // spaces from 0 to 1, so a value that survives the destroy is noticed.
    ASSERT_TRUE(yx_ptz_movement_handler_set_absolute_spaces(0, 0, 1, nullptr));
    ASSERT_TRUE(yx_ptz_movement_handler_set_relative_spaces(0, 0, 1, nullptr));
    ErrorSlot slot;
    EXPECT_TRUE(yx_ptz_movement_handler_destroy(slot.out()));
    EXPECT_EQ(spaces(), DEFAULT_SPACES);
    EXPECT_FALSE(yx_ptz_movement_handler_destroy(slot.out()));
    EXPECT_YX_ERROR(slot, 2, NO_HANDLER);

    // From here the double answers with its own defaults, which amount to one channel with PTZ,
    // hence the single probe expected below.
    zelmar_double::reset();
    ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr));
    EXPECT_EQ(spaces(), DEFAULT_SPACES);
    EXPECT_EQ(zelmar_double::count("zelmar_get_ptz_driver_capabilities"), 1u);
}

TEST_F(MovementHandler, CreateAndDestroyMakeTheEntryCheck)
{
    ErrorSlot slot;
    slot.preset();
    EXPECT_FALSE(yx_ptz_movement_handler_create(slot.out()));
    support::expect_entry_critical("yx_ptz_movement_handler_create");
    // The entry check comes before the first question to the service.
    EXPECT_EQ(zelmar_double::calls().size(), 0u);

    // The slot still holds the preset error, so destroy now meets the same check with a handler in
    // place.
    start();
    EXPECT_FALSE(yx_ptz_movement_handler_destroy(slot.out()));
    support::expect_entry_critical("yx_ptz_movement_handler_destroy");
    // The handler is still there.
    EXPECT_TRUE(yx_ptz_movement_handler_set_continuous_spaces(0, nullptr));
}

// Each setter's checks in order; a failing setter stores nothing.
TEST_F(MovementHandler, SpaceSetters)
{
    enum Setter { ABS, REL, CONT };
    const struct {
        Setter setter;
        // Pan-tilt and zoom accept 0 and 1, the speed only 0. They are checked in the order
        // pan-tilt, speed, zoom, and the first bad one names the error: (2, 1, 2) is wrong in all
        // three and reports pan_tilt_space. CONT uses the speed alone.
        gint32 pan_tilt, speed, zoom;
        const char *message; // nullptr: stored
        // Shows that nothing is stored before all checks have passed. In REL (0, 0, 2) the
        // pan-tilt value 0 is valid, but the fourth entry must stay at its default 1 because the
        // zoom is refused.
        std::vector<gint32> after;
    } cases[] = {
        {ABS, 1, 0, 1, nullptr, {1, 0, 1, 1, 0, 0, 0}},
        {ABS, 0, 0, 0, nullptr, {0, 0, 0, 1, 0, 0, 0}},
        {REL, 0, 0, 1, nullptr, {1, 0, 0, 0, 0, 1, 0}},
        {CONT, 0, 0, 0, nullptr, DEFAULT_SPACES},
        {ABS, 2, 0, 0, "The pan_tilt_space is out of range", DEFAULT_SPACES},
        {ABS, -1, 0, 0, "The pan_tilt_space is out of range", DEFAULT_SPACES},
        {REL, 2, 1, 2, "The pan_tilt_space is out of range", DEFAULT_SPACES},
        {REL, 0, 1, 7, "The pan_tilt_speed_space is out of range", DEFAULT_SPACES},
        {ABS, 1, -1, 0, "The pan_tilt_speed_space is out of range", DEFAULT_SPACES},
        {REL, 0, 0, 2, "The zoom_space is out of range", DEFAULT_SPACES},
        {ABS, 0, 0, -1, "The zoom_space is out of range", DEFAULT_SPACES},
        {CONT, 0, 1, 0, "The pan_tilt_speed_space is out of range", DEFAULT_SPACES},
        {CONT, 0, -1, 0, "The pan_tilt_speed_space is out of range", DEFAULT_SPACES},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.setter << " (" << c.pan_tilt << ", " << c.speed << ", " << c.zoom << ")");
        // Called twice for each row, first without a handler and then with a new one.
        auto set = [&](GError **error) {
            switch (c.setter) {
            case ABS:
                return yx_ptz_movement_handler_set_absolute_spaces(c.pan_tilt, c.speed, c.zoom,
                                                                   error);
            case REL:
                return yx_ptz_movement_handler_set_relative_spaces(c.pan_tilt, c.speed, c.zoom,
                                                                   error);
            default:
                return yx_ptz_movement_handler_set_continuous_spaces(c.speed, error);
            }
        };
        // Without a handler every call fails with code 2, whatever its values.
        support::destroy_singletons();
        ErrorSlot slot;
        EXPECT_FALSE(set(slot.out()));
        EXPECT_YX_ERROR(slot, 2, NO_HANDLER);

        zelmar_double::reset();
        // A new handler for each row, so that the list compared at the end starts from the
        // defaults and not from what the row before stored.
        ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr));
        slot.clear();
        EXPECT_EQ(set(slot.out()), c.message == nullptr);
        if (c.message == nullptr)
            EXPECT_NO_YX_ERROR(slot);
        else
            EXPECT_YX_ERROR(slot, 3, c.message);
        EXPECT_EQ(spaces(), c.after);
    }
}

TEST_F(MovementHandler, SettersMakeNoEntryCheck)
{
    start();
    ErrorSlot slot;
    // Unlike create and destroy, the setters accept a filled slot, return TRUE and log nothing.
    slot.preset();
    EXPECT_TRUE(yx_ptz_movement_handler_set_absolute_spaces(0, 0, 0, slot.out()));
    EXPECT_TRUE(yx_ptz_movement_handler_set_relative_spaces(0, 0, 0, slot.out()));
    EXPECT_TRUE(yx_ptz_movement_handler_set_continuous_spaces(0, slot.out()));
    EXPECT_TRUE(support::take_logs().empty());
    // All zero, which differs from the defaults in both pan-tilt entries, so the values really
    // were stored.
    EXPECT_EQ(spaces(), (std::vector<gint32>{0, 0, 0, 0, 0, 0, 0}));
}

// Setters, getters and the record setters that read the spaces, from several
// threads at once. Each setter stores its three values together, and every
// value read is one that some setter stored. The ThreadSanitizer run checks
// that the spaces are read and written only under their lock.
TEST_F(MovementHandler, SpacesUnderConcurrentUse)
{
    start();
    constexpr int ROUNDS = 2000;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < ROUNDS; ++i) {
                // Adding t puts neighbouring writers out of step: in round 0 the three of them
                // store pan-tilt 1 0 or 1, namely 0, 1 and 0. The relative setter gets the two
                // values swapped, so the two sets differ as well.
                const gint32 pan_tilt = (i + t) % 2, zoom = i % 2;
                if (!yx_ptz_movement_handler_set_absolute_spaces(pan_tilt, 0, zoom, nullptr) ||
                    !yx_ptz_movement_handler_set_relative_spaces(zoom, 0, pan_tilt, nullptr) ||
                    !yx_ptz_movement_handler_set_continuous_spaces(0, nullptr))
                    ++bad;
            }
        });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // Each reader has its own record, so the handler's spaces are the only library data
            // the threads share here.
            YXPTZMovement *m = yx_ptz_absolute_movement_create(nullptr);
            for (int i = 0; i < ROUNDS; ++i) {
                // Seven separate reads, between which a writer may step in. Only the single values
                // are checked, not whether they fit together.
                for (gint32 v : spaces())
                    if (v != 0 && v != 1)
                        ++bad;
                // Reads the three absolute spaces; the zoom space may be 1.
                yx_ptz_absolute_movement_set_pan_tilt_zoom(m, 0x00010000, 0, 0, 0,
                                                           YX_PTZ_MOVEMENT_NO_VALUE, nullptr);
                yx_ptz_relative_movement_set_pan_tilt_zoom(m, 0x00010000, 0, 0, 0,
                                                           YX_PTZ_MOVEMENT_NO_VALUE, nullptr);
                // The continuous space can only be 0, so this call has to succeed in every round.
                // The two above go unchecked because the spaces they read keep changing.
                if (!yx_ptz_continuous_movement_set_pan_tilt_zoom(m, 1, 1, 1, 0, nullptr))
                    ++bad;
            }
            yx_ptz_absolute_movement_destroy(m, nullptr);
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    // Which writer stored last is not fixed, so only the range can be checked.
    for (gint32 v : spaces())
        EXPECT_TRUE(v == 0 || v == 1);
}

} // namespace
