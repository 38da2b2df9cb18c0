// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Status, limits, field of view and the moving flag: the conversions of the
// service's answers, the order of the checks, and the answers that hand back
// a record where they should not, or none where they should.
#include <functional>
#include <limits>

#include "movement_test.h"

using movement_test::Args;
using movement_test::Fault;
using movement_test::MovementTest;
using movement_test::Operation;
using support::ErrorSlot;
using zelmar_double::Reply;

namespace
{

// These names serve both to script a reply and to look up recorded calls. The status and
// field-of-view queries share STATUS, so a reply scripted for one also answers the other.
constexpr char STATUS[] = "zelmar_get_ptz_status";
constexpr char LIMITS[] = "zelmar_get_ptz_limits";
constexpr char MOVING[] = "zelmar_is_ptz_moving";

class Queries : public MovementTest
{
  protected:
    // Channel 1 standard zoom range, channel 2 wide, channel 3 without PTZ.
    void SetUp() override
    {
        MovementTest::SetUp();
        // One reply per channel, in channel order. The handler learns each channel's zoom scale
        // from these, which is why the same zoom step gives different results per channel in the
        // tests below.
        start(
            {movement_test::caps_reply(0x1FF), movement_test::caps_reply(0x3FF), Reply::failure()});
    }

    // Scripts a successful status answer carrying this record. It has to run before the query that
    // should see it, and again after the record is changed.
    static void answer_status(const ZelmarPtzStatus &s)
    {
        zelmar_double::set_reply(STATUS, Reply{}.with_record(s));
    }
    static void answer_limits(const ZelmarPtzLimits &l)
    {
        zelmar_double::set_reply(LIMITS, Reply{}.with_record(l));
    }

    // The status in the given spaces; fails the test when the query fails.
    static YXPTZStatus status(gint channel, gint32 pan_tilt_space, gint32 zoom_space)
    {
        // Must start as NULL: the library refuses a result pointer that is already taken.
        YXPTZStatus *out = nullptr;
        ErrorSlot slot;
        EXPECT_TRUE(yx_ptz_movement_handler_get_ptz_status(channel, pan_tilt_space, zoom_space,
                                                           &out, slot.out()));
        EXPECT_NO_YX_ERROR(slot);
        // The failed expectation above has already marked the test. Returning a zeroed record lets
        // it go on without dereferencing NULL.
        if (out == nullptr)
            return YXPTZStatus{};
        // The record belongs to the caller, so it is copied to the stack and freed before the
        // value is returned.
        const YXPTZStatus copy = *out;
        g_free(out);
        return copy;
    }
    // Works like status(), but with the zoom space fixed at 0, because the limits query rejects
    // the native zoom space.
    static YXPTZLimits limits(gint channel, gint32 pan_tilt_space)
    {
        YXPTZLimits *out = nullptr;
        ErrorSlot slot;
        EXPECT_TRUE(
            yx_ptz_movement_handler_get_ptz_limits(channel, pan_tilt_space, 0, &out, slot.out()));
        EXPECT_NO_YX_ERROR(slot);
        if (out == nullptr)
            return YXPTZLimits{};
        const YXPTZLimits copy = *out;
        g_free(out);
        return copy;
    }
};

TEST_F(Queries, StatusAnglesInBothSpaces)
{
    // Degrees become 16.16 fixed point, and the unit-less form is the fraction of a full turn. So
    // 90 gives 90 * 65536 = 0x005A0000 and 90 / 360 = 0.25 = 0x4000. Out-of-range values saturate
    // before the division: 1e30 becomes INT32_MAX, and INT32_MAX / 360 is 0x005B05B0.
    const struct {
        gfloat degrees;
        gint32 fixed_degrees, unitless;
    } cases[] = {
        {90.0f, 0x005A0000, 0x00004000},
        {-45.0f, (gint32)0xFFD30000, (gint32)0xFFFFE000},
        {180.0f, 0x00B40000, 0x00008000},
        {-180.0f, (gint32)0xFF4C0000, (gint32)0xFFFF8000},
        {12.34f, 0x000C570A, 0x000008C6},
        {0.0f, 0, 0},
        {-0.0f, 0, 0},
        // A service float that is no number, or beyond what 16.16 holds.
        {std::numeric_limits<gfloat>::quiet_NaN(), 0, 0},
        {-1e30f, INT32_MIN, (gint32)0xFFA4FA50},
        {1e30f, INT32_MAX, 0x005B05B0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        ZelmarPtzStatus s{};
        s.pan = c.degrees;
        // Tilt gets the opposite sign, so a pan taken from the wrong word would show for the
        // non-zero angles.
        s.tilt = -c.degrees;
        answer_status(s);
        const YXPTZStatus deg = status(1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE, 0);
        EXPECT_EQ(deg.pan, c.fixed_degrees);
        const YXPTZStatus unit = status(1, YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS, 0);
        EXPECT_EQ(unit.pan, c.unitless);
        // Tilt takes the same path from its own word.
        s.pan = 0;
        s.tilt = c.degrees;
        answer_status(s);
        EXPECT_EQ(status(1, 1, 0).tilt, c.fixed_degrees);
        EXPECT_EQ(status(1, 0, 0).tilt, c.unitless);
        // The zero pan must stay zero while tilt carries the angle, which shows that the words
        // aren't mixed in this direction either.
        EXPECT_EQ(status(1, 0, 0).pan, 0);
    }
}

TEST_F(Queries, StatusZoomByTheChannelsScaleAndPassThroughWords)
{
    // The unit-less zoom is the step divided by the channel's largest step, rounded to nearest:
    // 4999 / 9999 * 65536 is about 32764.7 and gives 0x7FFD. Channel 2 divides by 19999, so 10000
    // gives 0x8002. Channel 3 has no scale and yields 0 for any step listed here.
    const struct {
        gint channel;
        gint32 step;
        gint32 unitless;
    } cases[] = {
        {1, 9999, 0x00010000},  {1, 4999, 0x00007FFD}, {1, 0, 0},    {2, 10000, 0x00008002},
        {2, 19999, 0x00010000}, {3, 5000, 0},          {3, 9999, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " step " << c.step);
        ZelmarPtzStatus s{};
        s.zoom = c.step;
        // Deliberately unrelated to the step, so it is clear which field was read. In the native
        // space 1234.5 becomes 0x04D28000: 1234 is 0x4D2 and the half is 0x8000.
        s.native_zoom = 1234.5f;
        s.pan_aux = 7;
        // All 32 bits are set here, and the 64-bit value below differs in each byte, so a
        // narrowing or reordering on the way through would be visible.
        s.tilt_aux = 0xFFFFFFFF;
        s.zoom_aux = 9;
        s.aux = 0x1122334455667788ull;
        answer_status(s);
        // The pan/tilt space must influence neither the zoom nor the words passed through.
        for (gint32 pan_tilt_space : {0, 1}) {
            const YXPTZStatus out = status(c.channel, pan_tilt_space, 0);
            EXPECT_EQ(out.zoom, c.unitless);
            EXPECT_EQ(out.pan_aux, 7u);
            EXPECT_EQ(out.tilt_aux, 0xFFFFFFFFu);
            EXPECT_EQ(out.zoom_aux, 9u);
            EXPECT_EQ(out.aux, 0x1122334455667788ull);
        }
        // The native space reads the service's float instead.
        EXPECT_EQ(status(c.channel, 1, YX_PTZ_MOVEMENT_ZOOM_NATIVE).zoom, 0x04D28000);
        EXPECT_EQ(zelmar_double::calls_of(STATUS).back().words[0], c.channel);
    }
}

TEST_F(Queries, LimitsKeepTheServicesOrder)
{
    // The values are minimum and maximum of pan, tilt and zoom, in that order. The angles are
    // whole degrees here, unlike the floats of the status. 40000 is more than the 32767 that
    // signed 16.16 can hold, so it tests saturation.
    answer_limits({-170, 170, -90, 40000, 0, 9999});
    const YXPTZLimits deg = limits(1, 1);
    EXPECT_EQ(deg.min_pan, (gint32)0xFF560000);
    EXPECT_EQ(deg.max_pan, 0x00AA0000);
    EXPECT_EQ(deg.min_tilt, (gint32)0xFFA60000);
    EXPECT_EQ(deg.max_tilt, 0x7FFFFFFF); // saturates through single precision
    EXPECT_EQ(deg.min_zoom, 0);
    EXPECT_EQ(deg.max_zoom, 0x00010000);

    // The same record as fractions of a turn: 170 / 360 * 65536 is about 30947.6, rounded to
    // 0x78E4, and -170 gives its negative.
    const YXPTZLimits unit = limits(1, 0);
    EXPECT_EQ(unit.min_pan, (gint32)0xFFFF871C);
    EXPECT_EQ(unit.max_pan, 0x000078E4);
    EXPECT_EQ(unit.min_tilt, (gint32)0xFFFFC000);
    EXPECT_EQ(unit.max_tilt, 0x005B05B0); // 0x7FFFFFFF / 360.0

    // Zoom limits by the channel's scale; the order is the service's even
    // when it is not ascending.
    answer_limits({1, 2, 3, 4, 19999, 10000});
    // On channel 2 the step 19999 is the full scale, so the minimum comes out as 1.0 and lies
    // above the maximum. The library must not swap them.
    const YXPTZLimits wide = limits(2, 1);
    EXPECT_EQ(wide.min_pan, 0x00010000);
    EXPECT_EQ(wide.max_tilt, 0x00040000);
    EXPECT_EQ(wide.min_zoom, 0x00010000);
    EXPECT_EQ(wide.max_zoom, 0x00008002);
    // A channel without PTZ still gets an answer; only its zoom limits are 0, as there is no scale
    // to divide by.
    const YXPTZLimits none = limits(3, 1);
    EXPECT_EQ(none.min_zoom, 0);
    EXPECT_EQ(none.max_zoom, 0);
}

TEST_F(Queries, FieldOfViewAndMovingFlag)
{
    ZelmarPtzStatus s{};
    s.h_fov = 58.5f;
    s.v_fov = -0.1f;
    answer_status(s);
    // Non-zero start values show that both results are really written.
    YXPTZFixed h = 1, v = 1;
    ErrorSlot slot;
    EXPECT_TRUE(yx_ptz_movement_handler_get_fov(2, &h, &v, slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(h, 0x003A8000);
    // -0.1 * 65536 is -6553.6, which rounds to -6554 and not towards zero.
    EXPECT_EQ(v, (gint32)0xFFFFE666);

    // The flag is the service's to write; its result comes back unchanged.
    zelmar_double::set_reply(MOVING, Reply{.result = 3, .value = TRUE});
    // Starts as FALSE, so the TRUE found later must come from the service. The result of 3
    // likewise must not be reduced to 1.
    gboolean moving = FALSE;
    EXPECT_EQ(yx_ptz_movement_handler_is_ptz_moving(2, &moving, slot.out()), 3);
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(moving, TRUE);
    const auto call = zelmar_double::calls_of(MOVING).back();
    EXPECT_EQ(call.words[0], 2);
    // The service gets the caller's own address, so the library adds no step in between that could
    // change the flag.
    EXPECT_EQ(call.words[1], reinterpret_cast<gint64>(&moving));
    EXPECT_FALSE(call.error_slot_null);
}

// Builds a fault for an invalid space. These stand after service_failure() in the lists, and of
// the faults built in this test file they alone set the third member of the expected error.
Fault space_fault(const char *name, void (*apply)(Args &), const char *message)
{
    return {name, apply, {3, message, true}};
}

// Only sets a flag. The operation's lambda turns it into a result pointer that is already
// non-NULL, which the library must reject with code 3.
Fault out_taken(const char *message)
{
    return {"out pointer taken", [](Args &a) { a.out_taken = true; }, {3, message}};
}

Operation status_operation()
{
    return {
        "yx_ptz_movement_handler_get_ptz_status",
        STATUS,
        [](const Args &a, GError **error) {
            YXPTZStatus taken{};
            // The taken pointer refers to a stack record, so the library must neither free nor
            // replace it.
            YXPTZStatus *out = a.out_taken ? &taken : nullptr;
            const gboolean ok = yx_ptz_movement_handler_get_ptz_status(a.channel, a.pan_tilt_space,
                                                                       a.zoom_space, &out, error);
            // Holds for failing runs, which is what the fault lists produce. It matters most for
            // an invalid space: the service has already answered by then, yet no record may reach
            // the caller.
            EXPECT_EQ(out, a.out_taken ? &taken : nullptr);
            return ok;
        },
        {movement_test::taken_slot(), out_taken("The returning status struct must be set to NULL"),
         movement_test::no_handler(), movement_test::bad_channel(),
         movement_test::service_failure(),
         space_fault(
             "pan/tilt space 2", [](Args &a) { a.pan_tilt_space = 2; },
             "The YXPTZMovementPanTiltSpace is not valid"),
         space_fault(
             "zoom space 2", [](Args &a) { a.zoom_space = 2; },
             "The YXPTZMovementZoomSpace is not valid")}};
}

// Differs from the status operation in the zoom space: the native space, 1, is already an error
// here, while the status query accepts it. The pan/tilt fault uses -1 to cover the lower side of
// the range.
Operation limits_operation()
{
    return {
        "yx_ptz_movement_handler_get_ptz_limits",
        LIMITS,
        [](const Args &a, GError **error) {
            YXPTZLimits taken{};
            YXPTZLimits *out = a.out_taken ? &taken : nullptr;
            const gboolean ok = yx_ptz_movement_handler_get_ptz_limits(a.channel, a.pan_tilt_space,
                                                                       a.zoom_space, &out, error);
            EXPECT_EQ(out, a.out_taken ? &taken : nullptr);
            return ok;
        },
        {movement_test::taken_slot(), out_taken("The returning limits struct must be set to NULL"),
         movement_test::no_handler(), movement_test::bad_channel(),
         movement_test::service_failure(),
         space_fault(
             "pan/tilt space -1", [](Args &a) { a.pan_tilt_space = -1; },
             "The YXPTZMovementPanTiltSpace is not valid"),
         space_fault(
             "native zoom space", [](Args &a) { a.zoom_space = 1; },
             "The YXPTZMovementZoomSpace is not valid")}};
}

// This query takes no spaces, so its list ends with the service failure. Both pointers are checked
// before the handler and the channel.
Operation fov_operation()
{
    return {"yx_ptz_movement_handler_get_fov",
            STATUS,
            [](const Args &a, GError **error) {
                YXPTZFixed h = 11, v = 22;
                const gboolean ok =
                    yx_ptz_movement_handler_get_fov(a.channel, a.first_out_null ? nullptr : &h,
                                                    a.second_out_null ? nullptr : &v, error);
                // Neither value may be touched on failure, even when only the other pointer is
                // missing. Two different markers also reveal a mix-up between them.
                EXPECT_EQ(h, 11);
                EXPECT_EQ(v, 22);
                return ok;
            },
            {movement_test::taken_slot(),
             {"no h_fov",
              [](Args &a) { a.first_out_null = true; },
              {3, "The h_fov parameter is not valid"}},
             {"no v_fov",
              [](Args &a) { a.second_out_null = true; },
              {3, "The v_fov parameter is not valid"}},
             movement_test::no_handler(),
             movement_test::bad_channel(),
             movement_test::service_failure()}};
}

// Here the pointer check comes after the handler and channel checks, unlike in the field-of-view
// query, so the two lists cannot be merged.
Operation moving_operation()
{
    return {"yx_ptz_movement_handler_is_ptz_moving",
            MOVING,
            [](const Args &a, GError **error) {
                // Neither TRUE nor FALSE, so either value written on a failing run would be
                // noticed.
                gboolean flag = 77;
                const gboolean ok = yx_ptz_movement_handler_is_ptz_moving(
                    a.channel, a.first_out_null ? nullptr : &flag, error);
                EXPECT_EQ(flag, 77);
                return ok;
            },
            {movement_test::taken_slot(),
             movement_test::no_handler(),
             movement_test::bad_channel(),
             {"no is_moving",
              [](Args &a) { a.first_out_null = true; },
              {3, "The is_moving parameter is not valid"}},
             movement_test::service_failure()}};
}

// For each pair of faults, the one checked first decides; the spaces are
// judged only after the service has answered.
TEST_F(Queries, ChecksInTheirOrder)
{
    for (const Operation &op :
         {status_operation(), limits_operation(), fov_operation(), moving_operation()})
        movement_test::check_fault_order(op, &group_);
}

// A NULL address for the result is a programming error: one critical, after
// the entry check, and nothing else happens.
TEST_F(Queries, NullResultAddress)
{
    ErrorSlot slot;
    EXPECT_FALSE(yx_ptz_movement_handler_get_ptz_status(1, 0, 0, nullptr, slot.out()));
    support::expect_critical("yx_ptz_movement_handler_get_ptz_status", "status != NULL");
    EXPECT_FALSE(yx_ptz_movement_handler_get_ptz_limits(1, 0, 0, nullptr, slot.out()));
    support::expect_critical("yx_ptz_movement_handler_get_ptz_limits", "limits != NULL");
    // The criticals must leave the slot empty. That is also why the same slot could serve both
    // calls.
    EXPECT_NO_YX_ERROR(slot);

    // Now both mistakes are present at once. Only the entry check may report, which proves that it
    // runs before the test of the result address.
    slot.preset();
    EXPECT_FALSE(yx_ptz_movement_handler_get_ptz_status(1, 0, 0, nullptr, slot.out()));
    support::expect_entry_critical("yx_ptz_movement_handler_get_ptz_status");
    EXPECT_EQ(zelmar_double::count(STATUS) + zelmar_double::count(LIMITS), 0u);
}

// A service that reports success without a record, or failure without an
// error: the query fails with an error of its own and writes nothing.
TEST_F(Queries, ServiceAnswersWithoutAResultOrAReason)
{
    constexpr char NO_RESULT[] = "The PTZ service answered without a result";
    // The queries differ in signature, so each is wrapped to take just the error pointer. The
    // table below keeps references to these objects, so they must live as long as it does.
    const std::function<gboolean(GError **)> status_query = [](GError **e) {
        YXPTZStatus *status = nullptr;
        const gboolean ok = yx_ptz_movement_handler_get_ptz_status(1, 0, 0, &status, e);
        EXPECT_EQ(status, nullptr);
        return ok;
    };
    const std::function<gboolean(GError **)> limits_query = [](GError **e) {
        YXPTZLimits *limits = nullptr;
        const gboolean ok = yx_ptz_movement_handler_get_ptz_limits(1, 0, 0, &limits, e);
        EXPECT_EQ(limits, nullptr);
        return ok;
    };
    const std::function<gboolean(GError **)> fov_query = [](GError **e) {
        YXPTZFixed h = 5, v = 6;
        const gboolean ok = yx_ptz_movement_handler_get_fov(1, &h, &v, e);
        EXPECT_EQ(h, 5);
        EXPECT_EQ(v, 6);
        return ok;
    };
    const std::function<gboolean(GError **)> moving_query = [](GError **e) {
        gboolean moving;
        return yx_ptz_movement_handler_is_ptz_moving(1, &moving, e);
    };
    // The moving flag has no case for a missing record, since the service writes the flag itself
    // and there is no record to hand back.
    const struct {
        const char *what;
        const char *service_op;
        Reply reply;
        const std::function<gboolean(GError **)> &query;
        const char *message;
    } cases[] = {
        {"status: success without a record", STATUS, Reply{}, status_query, NO_RESULT},
        {"limits: success without a record", LIMITS, Reply{}, limits_query, NO_RESULT},
        {"fov: success without a record", STATUS, Reply{}, fov_query, NO_RESULT},
        {"status: failure without an error", STATUS, Reply::failure(), status_query,
         support::SERVICE_FAILED_SILENTLY},
        {"limits: failure without an error", LIMITS, Reply::failure(), limits_query,
         support::SERVICE_FAILED_SILENTLY},
        {"fov: failure without an error", STATUS, Reply::failure(), fov_query,
         support::SERVICE_FAILED_SILENTLY},
        {"moving: failure without an error", MOVING, Reply::failure(), moving_query,
         support::SERVICE_FAILED_SILENTLY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zelmar_double::set_reply(c.service_op, c.reply);
        ErrorSlot slot;
        EXPECT_FALSE(c.query(slot.out()));
        EXPECT_YX_ERROR(slot, YX_PTZ_ERROR_MOVEMENT, c.message);
        EXPECT_FALSE(c.query(nullptr)); // the error is dropped without a trace
        zelmar_double::reset();
    }
}

// A service that reports failure but hands back a record: the record is the
// answer, and the error it set is freed (the ASan run sees a leak otherwise).
TEST_F(Queries, FailureWithARecordIsAnAnswer)
{
    ZelmarPtzStatus s{};
    s.pan = 90.0f;
    s.h_fov = 1.5f;
    // The record is attached to a successful reply first, then result and error are overwritten,
    // which produces the contradictory answer: failure, an error and a record together.
    Reply status_reply = Reply{}.with_record(s);
    status_reply.result = FALSE;
    status_reply.error = "late";
    zelmar_double::set_reply(STATUS, status_reply);
    Reply limits_reply = Reply{}.with_record(ZelmarPtzLimits{-90, 90, 0, 0, 0, 0});
    limits_reply.result = FALSE;
    limits_reply.error = "late";
    zelmar_double::set_reply(LIMITS, limits_reply);

    // The helpers also check that the query returned TRUE and left the caller's slot empty, so the
    // service's "late" must not get through.
    EXPECT_EQ(status(1, 1, 0).pan, 0x005A0000);
    EXPECT_EQ(limits(1, 1).max_pan, 0x005A0000);
    YXPTZFixed h = 0, v = 0;
    ErrorSlot slot;
    EXPECT_TRUE(yx_ptz_movement_handler_get_fov(1, &h, &v, slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(h, 0x00018000);
}

// A dropped message still frees the service's error.
TEST_F(Queries, DroppedServiceErrorIsFreed)
{
    zelmar_double::set_reply(STATUS, Reply::failure("busy"));
    YXPTZStatus *status = nullptr;
    // With no slot from the caller the message has nowhere to go. The library still has to catch
    // and free it; a leak would show only under a leak checker.
    EXPECT_FALSE(yx_ptz_movement_handler_get_ptz_status(1, 0, 0, &status, nullptr));
    EXPECT_EQ(status, nullptr);
}

} // namespace
