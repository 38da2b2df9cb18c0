// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Every service call of a whole application session failed in turn: for
// each k the k-th call fails (without an error, with one, or after doing its
// work), and the library call that made it must fail with an error of its
// own domain, leave nothing behind, and let a fresh start-up work.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "fault_service.h"
#include "yxptz.h"
#include "zelmar.h"

namespace
{

// Drives the PTZ library through a scripted session over and over, moving the injected failure one
// service call later each time. The script is a table of steps sharing one Session, so their order
// matters: the group and the first preset's number are stored by early steps and read by later
// ones. A step is the failing one when the call counter passes the armed number while it runs; its
// result is then judged and the script is abandoned. The library is shut down if still started,
// and after a hit it must start again. The sweep ends at the first number the script never
// reaches.
constexpr char NO_REASON[] = "The PTZ service failed without giving a reason";

// The cast drops the fraction towards zero: fixed(0.5) is 32768 and fixed(-2.5) is -163840, both
// exact, while fixed(0.1) is 6553.6 cut to 6553.
constexpr YXPTZFixed fixed(double v)
{
    return static_cast<YXPTZFixed>(v * 65536.0);
}

// State handed from step to step within one run. Each run starts with a new one, so no group or
// preset number outlives the library start-up it came from.
struct Session {
    YXPTZControlQueueGroup *group = nullptr;
    gint32 first = 0; // the number of the first preset
};

using Run = std::function<bool(Session &, GError **)>;

// A step returns true on success and sets the error otherwise. Steps run in table order and may
// rely on every earlier one having succeeded, since the run stops at the first failure.
struct Step {
    const char *name;
    // The code of the library's error when a service call of the step fails;
    // 0: it depends on the call (start-up).
    gint code;
    Run run;
};

// The three output values are required arguments here but are not examined; only the result and
// the error count. Channel 1 is used, as in all the other steps.
bool queue(Session &s, YXPTZControlQueueRequest request, GError **error)
{
    gint32 pos = 0, time_to_one = 0, poll = 0;
    return yx_ptz_control_queue_request(s.group, 1, request, &pos, &time_to_one, &poll, error);
}

// Fills a record with `fill` and hands it to `move`; the record goes again.
bool move(Session &s, YXPTZMovement *m,
          const std::function<gboolean(YXPTZMovement *, GError **)> &fill,
          decltype(yx_ptz_movement_handler_absolute_move) *move_call, GError **error)
{
    // A record that could not be filled is never sent, and the error of the fill is the one
    // reported.
    const bool ok = fill(m, error) && move_call(s.group, 1, m, 0, nullptr, nullptr, error);
    // Destroyed on both paths, as the record stays with the caller. Passing no error location
    // keeps the error already set by the fill or the move.
    yx_ptz_absolute_movement_destroy(m, nullptr);
    return ok;
}

// One application from start-up to shut-down, touching every call that
// reaches the service.
const std::vector<Step> &session()
{
    // Built once and reused by all runs, so the lambdas must keep no state of their own. The
    // positions matter elsewhere: the first entry must be the start-up and the last the shut-down,
    // and entries 1 and 2 are run by index in the check for a fresh start-up.
    static const std::vector<Step> steps = {
        {"start-up", 0, [](Session &, GError **e) -> bool { return yx_ptz_create(e); }},
        {"application group", 2,
         [](Session &s, GError **e) {
             s.group = yx_ptz_control_queue_get_app_group_instance(e);
             return s.group != nullptr;
         }},
        {"ask for control", 4,
         [](Session &s, GError **e) { return queue(s, YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, e); }},
        {"poll", 4, [](Session &s, GError **e) { return queue(s, YX_PTZ_CONTROL_QUEUE_POLL, e); }},
        {"absolute move", 5,
         [](Session &s, GError **e) {
             return move(
                 s, yx_ptz_absolute_movement_create(nullptr),
                 [](YXPTZMovement *m, GError **err) {
                     return yx_ptz_absolute_movement_set_pan_tilt_zoom(
                         m, fixed(10), fixed(-5), fixed(0.5), fixed(0.25), YX_PTZ_MOVEMENT_NO_VALUE,
                         err);
                 },
                 yx_ptz_movement_handler_absolute_move, e);
         }},
        {"relative move", 5,
         [](Session &s, GError **e) {
             return move(
                 s, yx_ptz_relative_movement_create(nullptr),
                 [](YXPTZMovement *m, GError **err) {
                     return yx_ptz_relative_movement_set_pan_tilt_zoom(
                         m, fixed(-2.5), fixed(1), fixed(0.25), YX_PTZ_MOVEMENT_NO_VALUE,
                         YX_PTZ_MOVEMENT_NO_VALUE, err);
                 },
                 yx_ptz_movement_handler_relative_move, e);
         }},
        {"continuous start", 5,
         [](Session &s, GError **e) {
             return move(
                 s, yx_ptz_continuous_movement_create(nullptr),
                 [](YXPTZMovement *m, GError **err) {
                     return yx_ptz_continuous_movement_set_pan_tilt_zoom(m, fixed(0.1), 0,
                                                                         fixed(-0.1), 0, err);
                 },
                 yx_ptz_movement_handler_continuous_start, e);
         }},
        {"continuous stop", 5,
         [](Session &s, GError **e) {
             return yx_ptz_movement_handler_continuous_stop(s.group, 1, TRUE, TRUE, 0, nullptr,
                                                            nullptr, e);
         }},
        {"status", 5,
         [](Session &, GError **e) {
             YXPTZStatus *status = nullptr;
             const bool ok = yx_ptz_movement_handler_get_ptz_status(
                 1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE, YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status, e);
             // Ties the result to the output: a success must hand out a record, and a failure must
             // leave the pointer null, even when the service had already made one.
             EXPECT_EQ(ok, status != nullptr);
             g_free(status);
             return ok;
         }},
        {"limits", 5,
         [](Session &, GError **e) {
             YXPTZLimits *limits = nullptr;
             const bool ok = yx_ptz_movement_handler_get_ptz_limits(
                 1, YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS, YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &limits, e);
             EXPECT_EQ(ok, limits != nullptr);
             g_free(limits);
             return ok;
         }},
        {"field of view", 5,
         [](Session &, GError **e) {
             // A marker value put in both outputs beforehand, so that a write on the failure path
             // shows up as a change.
             constexpr YXPTZFixed untouched = 0x5A5A5A5A;
             YXPTZFixed h = untouched, v = untouched;
             const bool ok = yx_ptz_movement_handler_get_fov(1, &h, &v, e);
             EXPECT_TRUE(ok || (h == untouched && v == untouched)) << "written on a failure";
             return ok;
         }},
        {"moving", 5,
         [](Session &, GError **e) {
             gboolean moving = FALSE;
             return yx_ptz_movement_handler_is_ptz_moving(1, &moving, e);
         }},
        {"capability list", 5,
         [](Session &, GError **e) {
             GList *names = yx_ptz_movement_handler_get_move_capabilities(1, e);
             // The list itself is the result, so null is taken as the failure; a success must
             // therefore name at least one capability.
             const bool ok = names != nullptr;
             g_list_free_full(names, g_free);
             return ok;
         }},
        {"create preset", 6,
         [](Session &s, GError **e) {
             // The number stored here is what the later steps go to, set and remove by number.
             return yx_ptz_preset_handler_create_preset_name(s.group, 1, "fault one", &s.first, e);
         }},
        {"create another preset", 6,
         [](Session &s, GError **e) {
             gint32 number = 0;
             return yx_ptz_preset_handler_create_preset_name(s.group, 1, "fault two", &number, e);
         }},
        {"query presets", 6,
         [](Session &s, GError **e) {
             GList *presets = yx_ptz_preset_handler_query_presets(s.group, 1, 0, e);
             // Exactly the two presets made above must be there. A failed query gives a null list,
             // whose length is 0, so it counts as a failure without a separate test.
             const bool ok = g_list_length(presets) == 2;
             g_list_free_full(presets, g_free);
             return ok;
         }},
        {"go to preset number", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_goto_preset_number(s.group, 1, s.first, fixed(0.5), 0, 0,
                                                             nullptr, nullptr, e);
         }},
        {"go to preset name", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_goto_preset_name(s.group, 1, "fault two", fixed(1), 0, 0,
                                                           nullptr, nullptr, e);
         }},
        {"set preset number", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_set_preset_number(s.group, 1, s.first, 0, e);
         }},
        {"set preset name", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_set_preset_name(s.group, 1, "fault two", 0, e);
         }},
        {"remove preset number", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_remove_preset_number(s.group, 1, s.first, e);
         }},
        {"remove preset name", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_remove_preset_name(s.group, 1, "fault two", e);
         }},
        {"home", 6,
         [](Session &s, GError **e) {
             return yx_ptz_preset_handler_goto_home(s.group, 1, 0, 0, 0, nullptr, nullptr, e);
         }},
        {"drop control", 4,
         [](Session &s, GError **e) { return queue(s, YX_PTZ_CONTROL_QUEUE_DROP_CONTROL, e); }},
        {"shut-down", 1, [](Session &, GError **e) -> bool { return yx_ptz_destroy(e); }},
    };
    return steps;
}

// The code a failed start-up reports, by the service call that failed.
std::vector<gint> start_up_codes(const std::string &operation)
{
    // Start-up makes several kinds of service call, so one fixed code per step would not do. The
    // result lists the acceptable codes, and matching any one of them is enough.
    if (operation == "zelmar_add_user_group")
        return {YX_PTZ_ERROR_CONTROL_QUEUE};
    if (operation == "zelmar_get_ptz_driver_capabilities")
        return {YX_PTZ_ERROR_INSTANCE}; // the only channel has no PTZ then
    // Two codes are accepted for this call; the sweep does not insist on which of them is
    // reported.
    if (operation == "zelmar_get_num_video_channels")
        return {YX_PTZ_ERROR_LIBRARY, YX_PTZ_ERROR_INSTANCE};
    return {YX_PTZ_ERROR_LIBRARY};
}

const char *mode_name(FaultMode mode)
{
    switch (mode) {
    case FAULT_MODE_NO_ERROR:
        return "without an error";
    case FAULT_MODE_WITH_ERROR:
        return "with an error";
    case FAULT_MODE_AFTER_WORK:
        return "after its work";
    }
    // Reached only for a value outside the enumeration, as each enumerator returns above.
    return "?";
}

// One instance serves the whole sweep of one mode. Its temporary folder holds the package
// configuration and a separate camera state file for each point.
class FaultSweep : public ::testing::TestWithParam<FaultMode>
{
  protected:
    void SetUp() override
    {
        // Criticals abort even when G_DEBUG does not say so.
        g_log_set_always_fatal(
            static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
        g_autofree gchar *dir = g_dir_make_tmp("yxptz-fault-XXXXXX", nullptr);
        // Must come before the assignment, as a std::string cannot be made from a null pointer.
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        // Settings inherited from the caller's environment must not reach the virtual camera, or
        // results would depend on who runs the test.
        for (const char *name : {"ZELMAR_SIM_CONFIG", "ZELMAR_SIM_TRACE", "ZELMAR_SIM_FAIL",
                                 "ZELMAR_SIM_TIME_SCALE", "XDG_STATE_HOME"})
            g_unsetenv(name);
        const std::string conf = dir_ + "/package.conf";
        ASSERT_TRUE(g_file_set_contents(conf.c_str(), "APPNAME=faultsweep\n", -1, nullptr));
        g_setenv("YX_PACKAGE_CONF", conf.c_str(), TRUE);
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped at its assertion. The folder name is then empty,
        // the open gives null, and the loop and the close are skipped.
        GDir *dir = g_dir_open(dir_.c_str(), 0, nullptr);
        while (const gchar *name = dir != nullptr ? g_dir_read_name(dir) : nullptr)
            g_unlink((dir_ + "/" + name).c_str());
        if (dir != nullptr)
            g_dir_close(dir);
        // Works only on an empty folder, hence the unlinking above, which does not descend into
        // subfolders.
        g_rmdir(dir_.c_str());
    }

    // Runs the session with call `point` failing; false when the session
    // made fewer calls (the sweep is done).
    bool sweep_point(guint point, FaultMode mode)
    {
        // Every run on a camera of its own.
        const std::string state = dir_ + "/camera-" + std::to_string(point) + ".state";
        // Set before the start-up step. A run cut short leaves its presets behind, and on a shared
        // file "fault one" could already exist in the next run.
        g_setenv("ZELMAR_SIM_STATE", state.c_str(), TRUE);
        // Restarts the count before the first step, so the calls of the start-up are numbered from
        // 1 as well.
        fault_service_arm(point, mode);

        Session s;
        bool started = false;
        bool hit = false;
        for (const Step &step : session()) {
            const guint before = fault_service_calls();
            GError *error = nullptr;
            const bool ok = step.run(s, &error);
            // True when the armed call fell within this step. With 3 calls before and 6 after, the
            // step made calls 4 to 6, so point 5 is its own (3 < 5 <= 6), while point 3 belonged
            // to an earlier step and point 7 is still to come.
            const bool failing = before < point && point <= fault_service_calls();
            // Set only on success: a failed start-up must not need a shut-down.
            if (&step == &session().front() && ok)
                started = true;
            if (&step == &session().back())
                started = false; // a shut-down tears down even when it fails
            if (!failing) {
                // A step that the armed call did not touch has to succeed. If it does not, the run
                // stops, because later steps depend on it; hit stays false, which also ends the
                // sweep.
                EXPECT_TRUE(ok) << step.name << ": " << (error ? error->message : "no error");
                g_clear_error(&error);
                if (!ok)
                    break;
                continue;
            }
            hit = true;
            // The name is not null here, because the counter has passed the armed number.
            const std::string operation = fault_service_failed_operation();
            std::printf("point %2u %-36s in %-22s -> %s%s\n", point, operation.c_str(), step.name,
                        ok ? "TRUE" : "FALSE ", error ? error->message : "(no error)");
            check_failure(step, operation, ok, error, mode);
            g_clear_error(&error);
            break;
        }
        // Covers failures between start-up and shut-down. The calls made here are numbered above
        // the armed point, so they are not failed and the shut-down must succeed.
        if (started) {
            GError *error = nullptr;
            EXPECT_TRUE(yx_ptz_destroy(&error))
                << "shut-down after a failure: " << (error ? error->message : "no error");
            g_clear_error(&error);
        }
        // Holds on every path, whether start-up failed, a middle step failed or the shut-down
        // itself did: the channel count answers -1 once the library is not started.
        EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), -1) << "the library is still started";
        if (hit)
            fresh_start_up();
        check_leaks(point);
        // False tells the caller to stop.
        return hit;
    }

    void check_failure(const Step &step, const std::string &operation, bool ok, const GError *error,
                       FaultMode mode)
    {
        // Adds the failed call, the mode and the step to each failure message below, which would
        // otherwise look alike for all points.
        SCOPED_TRACE(std::string(operation) + " failed " + mode_name(mode) + " in " + step.name);
        EXPECT_FALSE(ok);
        // Checked without ending the test, so the return below is needed to keep the later checks
        // from reading through a null pointer.
        EXPECT_NE(error, nullptr) << "a failure without an error";
        if (error == nullptr)
            return;
        EXPECT_EQ(error->domain, YX_PTZ_ERROR) << g_quark_to_string(error->domain);
        const std::vector<gint> codes =
            step.code != 0 ? std::vector<gint>{step.code} : start_up_codes(operation);
        EXPECT_NE(std::find(codes.begin(), codes.end(), error->code), codes.end())
            << "code " << error->code << ": " << error->message;
        // Codes 4 to 6 pass the service's message on, or say it gave none.
        if (error->code >= YX_PTZ_ERROR_CONTROL_QUEUE) {
            // Only the mode with an error supplies a message. The other two give none, so the
            // library has to use its own wording; a failed zelmar_add_user_group during start-up
            // is held to this too.
            EXPECT_STREQ(error->message,
                         mode == FAULT_MODE_WITH_ERROR ? FAULT_SERVICE_MESSAGE : NO_REASON);
        }
    }

    // A start-up on a service that works, one call and a shut-down.
    void fresh_start_up()
    {
        // Point 0 matches no call, as numbering begins at 1, so nothing fails from here on. The
        // state file is still that of the run just failed, so what it left there must not hinder a
        // new start.
        fault_service_arm(0, FAULT_MODE_NO_ERROR);
        GError *error = nullptr;
        // A fatal assertion leaves only this function; the loop of the test notices it through
        // HasFatalFailure and stops.
        ASSERT_TRUE(yx_ptz_create(&error)) << error->message;
        Session s;
        EXPECT_TRUE(session()[1].run(s, &error)) << error->message;
        g_clear_error(&error);
        // Asking for control needs the group, so it is skipped when the step before gave none;
        // that has been reported already.
        EXPECT_TRUE(s.group == nullptr || session()[2].run(s, &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), 1);
        EXPECT_TRUE(yx_ptz_destroy(&error)) << (error ? error->message : "");
        g_clear_error(&error);
    }

    static void check_leaks(guint point)
    {
#if defined(__SANITIZE_ADDRESS__)
        // Reports leaks without ending the process, so it can run after every point and tie a leak
        // to the point that caused it.
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks after point " << point;
#else
        (void)point;
#endif
    }

    std::string dir_;
};

// The number of service calls is not known beforehand; the loop finds it by trying points until
// one is not reached.
TEST_P(FaultSweep, EveryServiceCallFailsInTurn)
{
    guint point = 1;
    while (sweep_point(point, GetParam()) && !HasFatalFailure())
        ++point;
    // The last point tried was not reached: if the session makes 40 calls, point 41 ends the loop
    // and 40 is reported.
    const guint points = point - 1;
    std::printf("%u fault points, each failed %s\n", points, mode_name(GetParam()));
    // Start-up, the session's calls and shut-down: far more than a handful.
    EXPECT_GE(points, session().size());
}

// Runs the sweep once per mode. The generated suffixes contain letters only, since GoogleTest
// accepts no spaces in them, which is why mode_name is not used here.
INSTANTIATE_TEST_SUITE_P(Modes, FaultSweep,
                         ::testing::Values(FAULT_MODE_NO_ERROR, FAULT_MODE_WITH_ERROR,
                                           FAULT_MODE_AFTER_WORK),
                         [](const ::testing::TestParamInfo<FaultMode> &info) {
                             switch (info.param) {
                             case FAULT_MODE_NO_ERROR:
                                 return std::string("NoError");
                             case FAULT_MODE_WITH_ERROR:
                                 return std::string("WithError");
                             case FAULT_MODE_AFTER_WORK:
                                 return std::string("AfterWork");
                             }
                             return std::string("Unknown");
                         });

} // namespace
