// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Start-up when one of its steps fails, with the step's own error or without
// any: the caller always gets an error, and everything made is undone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control_queue/control_queue.h"
#include "preset/preset.h"
#include "yxpackage.h"
#include "zelmar.h"

namespace
{

// The message expected when a step fails without an error of its own.
constexpr char NOT_STARTED[] = "The YX PTZ lib could not be initialized";

// Every call of a stand-in, in order.
std::vector<std::string> calls;
// The step that fails, and whether it sets an error of its own.
std::string failing;
bool failing_sets_error = false;

gchar group_name[] = "app";
YXPTZControlQueueGroup group{group_name, 3};
yxptz::YXPTZControlQueue queue{&group, 1};
yxptz::YXPTZPresetHandler presets{1};

// Records the call; answers false (with the step's error if it sets one)
// when this is the failing step.
bool step(const char *name, GError **error)
{
    // Recorded before the check, so the failing step is itself part of the sequence. An empty
    // failing matches no step, and then every call succeeds.
    calls.emplace_back(name);
    if (failing != name)
        return true;
    // GLib ignores a null error here, so steps that pass nullptr can only fail without an error.
    if (failing_sets_error)
        g_set_error_literal(error, YX_PTZ_ERROR, YX_PTZ_ERROR_INSTANCE, "the step's own error");
    return false;
}

} // namespace

extern "C" {
gboolean zelmar_init(void)
{
    return step("zelmar_init", nullptr);
}
gboolean zelmar_cleanup(void)
{
    return step("zelmar_cleanup", nullptr);
}
gint zelmar_get_num_video_channels(void)
{
    // The result is dropped: this call is recorded but always answers one channel, the count
    // checked after a working start-up.
    step("zelmar_get_num_video_channels", nullptr);
    return 1;
}
gboolean yx_package_get(const gchar *, gchar **value)
{
    *value = group_name;
    return step("yx_package_get", nullptr);
}
gboolean yx_ptz_control_queue_create(GError **error) noexcept
{
    return step("queue create", error);
}
gboolean yx_ptz_control_queue_destroy(GError **error) noexcept
{
    return step("queue destroy", error);
}
YXPTZControlQueueGroup *yx_ptz_control_queue_create_app_group_instance(const gchar *,
                                                                       GError **error) noexcept
{
    // This step reports failure as a null pointer rather than FALSE.
    return step("group create", error) ? &group : nullptr;
}
gboolean yx_ptz_movement_handler_create(GError **error) noexcept
{
    return step("movement create", error);
}
gboolean yx_ptz_movement_handler_destroy(GError **error) noexcept
{
    return step("movement destroy", error);
}
gboolean yx_ptz_preset_handler_create(GError **error) noexcept
{
    return step("preset create", error);
}
gboolean yx_ptz_preset_handler_destroy(GError **error) noexcept
{
    return step("preset destroy", error);
}
}

// This accessor and the next one record nothing, so their use does not show in the compared
// sequences.
yxptz::YXPTZControlQueue *yxptz::control_queue_instance() noexcept
{
    return &queue;
}

const yxptz::YXPTZPresetHandler *yxptz::preset_handler_instance() noexcept
{
    return &presets;
}

namespace
{

using Calls = std::vector<std::string>;

TEST(StartUp, EveryFailedStepGivesAnErrorAndIsUndone)
{
    // The same three calls are expected after every failure, however far start-up got: with "queue
    // create" failing, "movement destroy" is still called although no movement handler was made. A
    // failed "preset create" brings no "preset destroy".
    const Calls undo = {"movement destroy", "queue destroy", "zelmar_cleanup"};
    const struct {
        const char *step;
        bool sets_error;
        const char *message;
        Calls before_undo; // the calls up to the failing one
    } cases[] = {
        {"queue create",
         true,
         "the step's own error",
         {"zelmar_init", "zelmar_get_num_video_channels", "queue create"}},
        {"queue create",
         false,
         NOT_STARTED,
         {"zelmar_init", "zelmar_get_num_video_channels", "queue create"}},
        {"group create",
         false,
         NOT_STARTED,
         {"zelmar_init", "zelmar_get_num_video_channels", "queue create", "yx_package_get",
          "group create"}},
        {"movement create",
         false,
         NOT_STARTED,
         {"zelmar_init", "zelmar_get_num_video_channels", "queue create", "yx_package_get",
          "group create", "movement create"}},
        {"preset create",
         true,
         "the step's own error",
         {"zelmar_init", "zelmar_get_num_video_channels", "queue create", "yx_package_get",
          "group create", "movement create", "preset create"}},
        {"preset create",
         false,
         NOT_STARTED,
         {"zelmar_init", "zelmar_get_num_video_channels", "queue create", "yx_package_get",
          "group create", "movement create", "preset create"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.sets_error ? " with" : " without") + " an error");
        // Also drops the calls left by the working start-up and shutdown at the end of the
        // previous case.
        calls.clear();
        failing = c.step;
        failing_sets_error = c.sets_error;
        GError *error = nullptr;

        EXPECT_FALSE(yx_ptz_create(&error));

        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain, YX_PTZ_ERROR);
        // A step's own error must come through unchanged, code included; only a missing one is
        // replaced by the general library error.
        EXPECT_EQ(error->code, c.sets_error ? YX_PTZ_ERROR_INSTANCE : YX_PTZ_ERROR_LIBRARY);
        EXPECT_STREQ(error->message, c.message);
        g_clear_error(&error);
        Calls expected = c.before_undo;
        expected.insert(expected.end(), undo.begin(), undo.end());
        // The comparison covers order as well as content. For "queue create" that means six calls:
        // three up to the failure, then the three of the undo. It has to come before the working
        // start-up below, which adds calls of its own.
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), -1);

        // Nothing is left in the way of a start-up that works.
        failing.clear();
        EXPECT_TRUE(yx_ptz_create(nullptr));
        EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), 1);
        // Shut down again, so that the next case begins from a library that is not started.
        EXPECT_TRUE(yx_ptz_destroy(nullptr));
    }
}

} // namespace
