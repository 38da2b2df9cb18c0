// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The record setters with space settings that the handler would refuse to
// store: each failing check leaves the record exactly as far along as it got.
#include <vector>

#include <gtest/gtest.h>

#include "movement/movement.h"

namespace
{

// The settings the stand-in getters answer with.
gint32 abs_spaces[3] = {1, 0, 0};
gint32 rel_spaces[3] = {1, 0, 0};
gint32 cont_speed_space = 0;

} // namespace

extern "C" {
YXPTZMovementPanTiltSpace yx_ptz_movement_handler_get_abs_pan_tilt_space(void) noexcept
{
    return abs_spaces[0];
}
YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_abs_pan_tilt_speed_space(void) noexcept
{
    return abs_spaces[1];
}
YXPTZMovementZoomSpace yx_ptz_movement_handler_get_abs_zoom_space(void) noexcept
{
    return abs_spaces[2];
}
YXPTZMovementPanTiltSpace yx_ptz_movement_handler_get_rel_pan_tilt_space(void) noexcept
{
    return rel_spaces[0];
}
YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_rel_pan_tilt_speed_space(void) noexcept
{
    return rel_spaces[1];
}
YXPTZMovementZoomSpace yx_ptz_movement_handler_get_rel_zoom_space(void) noexcept
{
    return rel_spaces[2];
}
YXPTZMovementPanTiltSpeedSpace yx_ptz_movement_handler_get_cont_pan_tilt_speed_space(void) noexcept
{
    return cont_speed_space;
}
}

namespace
{

using Words = std::vector<gint32>;
constexpr gint32 NONE = YX_PTZ_MOVEMENT_NO_VALUE;

Words words_of(const YXPTZMovement &m)
{
    const gint32 *w = &m.pan;
    return Words(w, w + 7);
}

YXPTZMovement old_record()
{
    return YXPTZMovement{11, 2, 22, 2, 33, 2, {44}};
}

void expect_error(GError *error, const char *message)
{
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, yx_ptz_error_quark());
    EXPECT_EQ(error->code, YX_PTZ_ERROR_PARAMETER);
    EXPECT_STREQ(error->message, message);
    g_error_free(error);
}

TEST(RecordSpaces, AbsoluteAndRelativeStopWhereTheirCheckFails)
{
    const struct {
        Words spaces;
        Words after; // kind 1 stands for the setter's kind
        const char *message;
    } cases[] = {
        // An unknown pan/tilt space: nothing is written.
        {{2, 0, 0}, {11, 2, 22, 2, 33, 2, 44}, "The pan tilt space is not valid"},
        {{-1, 1, 1}, {11, 2, 22, 2, 33, 2, 44}, "The pan tilt space is not valid"},
        // An unknown speed space: pan and tilt are new, the rest as before.
        {{0, 1, 0}, {0x00B40000, 1, 0, 0, 33, 2, 44}, "The pan tilt speed is not valid"},
        {{1, -1, 1}, {0x00008000, 1, 0, 0, 33, 2, 44}, "The pan tilt speed is not valid"},
        // An unknown zoom space: the motion part cleared, the new speed kept.
        {{0, 0, 7}, {0, 0, 0, 0, 0, 0, 0x00320000}, "The zoom space is not valid"},
    };
    for (const bool relative : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (relative ? "relative " : "absolute ") << c.spaces[0]
                                            << "," << c.spaces[1] << "," << c.spaces[2]);
            gint32 *spaces = relative ? rel_spaces : abs_spaces;
            for (int i = 0; i < 3; ++i)
                spaces[i] = c.spaces[i];
            YXPTZMovement m = old_record();
            GError *error = nullptr;
            EXPECT_FALSE((relative ? yx_ptz_relative_movement_set_pan_tilt_zoom
                                   : yx_ptz_absolute_movement_set_pan_tilt_zoom)(
                &m, 0x00008000, NONE, 0x00008000, 0x00004000, NONE, &error));
            expect_error(error, c.message);
            Words want = c.after;
            if (want[1] == 1)
                want[1] = relative ? 2 : 1;
            EXPECT_EQ(words_of(m), want);
            for (int i = 0; i < 3; ++i)
                spaces[i] = i == 0 ? 1 : 0;
        }
    }
}

TEST(RecordSpaces, ContinuousWithAnUnknownSpeedSpaceWritesNothing)
{
    for (gint32 space : {1, -1}) {
        cont_speed_space = space;
        YXPTZMovement m = old_record();
        GError *error = nullptr;
        EXPECT_FALSE(yx_ptz_continuous_movement_set_pan_tilt_zoom(&m, 1, 1, 1, 9, &error));
        expect_error(error, "The pan tilt speed space is not valid");
        EXPECT_EQ(words_of(m), words_of(old_record()));
    }
    cont_speed_space = 0;
}

} // namespace
