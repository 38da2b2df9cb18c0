// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The error domain, the conversion of service errors and the entry check.
#include "support.h"

using support::ErrorSlot;

TEST(ErrorQuark, IsTheQuarkOfTheDomainNameOnEveryCall)
{
    EXPECT_EQ(yx_ptz_error_quark(), g_quark_from_string("YXPTZError"));
    EXPECT_EQ(yx_ptz_error_quark(), yx_ptz_error_quark());
    EXPECT_STREQ(g_quark_to_string(YX_PTZ_ERROR), "YXPTZError");
}

TEST(ErrorPropagate, NullServiceErrorLeavesTheSlotUntouched)
{
    ErrorSlot slot;
    yx_ptz_error_propagate(slot.out(), nullptr, YX_PTZ_ERROR_MOVEMENT);
    EXPECT_NO_YX_ERROR(slot);

    slot.preset();
    GError *before = slot.get();
    yx_ptz_error_propagate(slot.out(), nullptr, YX_PTZ_ERROR_MOVEMENT);
    EXPECT_EQ(slot.get(), before);
    EXPECT_TRUE(support::take_logs().empty());
}

TEST(ErrorPropagate, ConvertsTheMessageVerbatimUnderTheCode)
{
    ErrorSlot slot;
    GError *service = g_error_new_literal(g_quark_from_static_string("svc"), 99, "busy");
    yx_ptz_error_propagate(slot.out(), service, YX_PTZ_ERROR_PRESET);
    EXPECT_YX_ERROR(slot, 6, "busy");

    // A message with conversion characters is taken literally.
    slot.clear();
    service = g_error_new_literal(g_quark_from_static_string("svc"), 1, "50% %s done");
    yx_ptz_error_propagate(slot.out(), service, YX_PTZ_ERROR_CONTROL_QUEUE);
    EXPECT_YX_ERROR(slot, 4, "50% %s done");
}

TEST(ErrorPropagate, NullDestinationStillFreesTheServiceError)
{
    // The leak checkers of the sanitizer and valgrind runs see a leak here.
    GError *service = g_error_new_literal(g_quark_from_static_string("svc"), 1, "busy");
    yx_ptz_error_propagate(nullptr, service, YX_PTZ_ERROR_CONTROL_QUEUE);
}

// An application's own GLib test expects the library's criticals in the
// default domain: a critical in any other domain would abort the test here.
TEST(Criticals, ReachAnApplicationsExpectationInTheDefaultDomain)
{
    ErrorSlot slot;
    slot.preset();
    g_test_expect_message(nullptr, G_LOG_LEVEL_CRITICAL,
                          "yx_ptz_create: assertion 'error == NULL || *error == NULL' failed");
    EXPECT_FALSE(yx_ptz_create(slot.out()));
    g_test_expect_message(nullptr, G_LOG_LEVEL_CRITICAL,
                          "yx_ptz_movement_handler_get_ptz_limits: assertion 'limits != NULL' "
                          "failed");
    EXPECT_FALSE(yx_ptz_movement_handler_get_ptz_limits(1, 0, 0, nullptr, nullptr));
    g_test_assert_expected_messages();
    EXPECT_TRUE(support::take_logs().empty());
}
