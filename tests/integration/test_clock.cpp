// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's manual clock and the test controls of zelmar-sim.h:
// time stands still until advanced, everything timed reaches exactly the
// point the advanced time gives, every process on the state file shares the
// clock, and a manual clock never mixes with a real one.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "camera_calls.h"
#include "sandbox.h"
#include "zelmar-sim.h"
#include "zelmar.h"

namespace
{

using calls::add_group;
using calls::Err;
using calls::move;
using calls::moving;
using calls::status;
using sandbox::exited;
using sandbox::in_child;
using sandbox::read_file;

using namespace calls::codes;

void advance(double seconds)
{
    Err err;
    ASSERT_TRUE(zelmar_sim_advance(seconds, err.out())) << err.message();
}

double camera_time()
{
    double t = -1;
    Err err;
    EXPECT_TRUE(zelmar_sim_time(&t, err.out())) << err.message();
    return t;
}

using calls::QueueState;

QueueState queue(const char *group, gint32 request)
{
    QueueState q;
    Err err;
    EXPECT_TRUE(calls::queue(1, group, request, q, err.out())) << err.message();
    return q;
}

class Clock : public sandbox::Sandbox
{
  protected:
    void TearDown() override
    {
        zelmar_sim_set_failures(nullptr, nullptr);
        zelmar_cleanup();
        Sandbox::TearDown();
    }

    // A manual camera, with a time scale that must not apply.
    void start(const std::string &config = "[camera]\ntime_scale=10\nclock=manual\n")
    {
        configure(config);
        ASSERT_TRUE(zelmar_init());
    }
};

TEST_F(Clock, StandsStillUntilAdvanced)
{
    start();
    EXPECT_TRUE(zelmar_sim_clock_is_manual());
    EXPECT_EQ(camera_time(), 0.0);
    add_group("app");
    ASSERT_TRUE(move(1, "app", {1, 90}, {}, {}, 50));
    // Real time passes; the camera's does not.
    const gint64 until = g_get_monotonic_time() + 50000;
    while (g_get_monotonic_time() < until) {
        ASSERT_EQ(status().pan, 0.0f);
        ASSERT_TRUE(moving());
    }
    EXPECT_EQ(camera_time(), 0.0);
}

// Pan at half its 120 degrees a second: 90 degrees take exactly 1.5 s (the
// configuration's time scale of 10 does not apply), and not a microsecond
// less.
TEST_F(Clock, MoveArrivesAfterExactlyItsLength)
{
    start();
    add_group("app");
    ASSERT_TRUE(move(1, "app", {1, 90}, {}, {}, 50));
    advance(1.499999);
    EXPECT_TRUE(moving());
    EXPECT_LT(status().pan, 90.0f);
    EXPECT_EQ(status().pan_aux, 1u);
    advance(0.000001);
    EXPECT_FALSE(moving());
    EXPECT_EQ(status().pan, 90.0f);
    EXPECT_EQ(camera_time(), 1.5);
}

// A poll timeout of 60 s that began at t ends at t + 60 s, and a control
// timeout of 180 s hands control on at exactly its time.
TEST_F(Clock, TimeoutsFireAtExactlyTheirTime)
{
    start();
    advance(7.25); // t
    add_group("poller", 60, 180);
    EXPECT_EQ(queue("poller", 0).pos, 1);
    advance(59.999999);
    QueueState q = queue("poller", 2);
    EXPECT_EQ(q.pos, 1);
    EXPECT_EQ(q.poll, 1) << "a microsecond left, in whole seconds";
    advance(0.000001);
    EXPECT_EQ(queue("poller", 2).pos, 0) << "out at t + 60 s";

    add_group("holder", 0, 180);
    add_group("waiter", 0, 180);
    EXPECT_EQ(queue("holder", 0).pos, 1);
    EXPECT_EQ(queue("waiter", 0).pos, 2);
    advance(179.999999);
    EXPECT_EQ(queue("holder", 2).pos, 1);
    advance(0.000001);
    EXPECT_EQ(queue("holder", 2).pos, 0);
    EXPECT_EQ(queue("waiter", 2).pos, 1);
}

// A speed beyond the maximum counts as the maximum: in the same time the
// axis travels no farther than at 100.0, for a continuous move (its value)
// and for a move to a target (its speed).
TEST_F(Clock, SpeedBeyondTheMaximumIsTheMaximum)
{
    start("[camera]\nclock=manual\nchannels=2\n");
    add_group("app");
    for (const double speed : {100.0, 200.0, 1000.0}) {
        SCOPED_TRACE(speed);
        ASSERT_TRUE(move(1, "app", {1, 0}, {1, 0}, {}, 100));
        ASSERT_TRUE(move(2, "app", {1, 0}, {}, {}, 100));
        advance(10);
        ASSERT_TRUE(move(1, "app", {3, speed}, {3, -speed}, {}, 0));
        ASSERT_TRUE(move(2, "app", {1, 170}, {}, {}, speed));
        advance(0.5);
        // 120 and 90 degrees a second at most.
        EXPECT_EQ(status(1).pan, 60.0f);
        EXPECT_EQ(status(1).tilt, -45.0f);
        EXPECT_EQ(status(2).pan, 60.0f);
        ASSERT_TRUE(move(1, "app", {3, 0}, {3, 0}, {}, 0));
    }
}

// A holder that has held control alone for longer than its control timeout
// keeps it for the whole timeout counted from when another group starts
// waiting, and the waiter is told so.
TEST_F(Clock, ControlTimeoutCountsFromWhenSomeoneWaits)
{
    start();
    add_group("holder", 0, 180);
    add_group("waiter", 0, 180);
    EXPECT_EQ(queue("holder", 0).pos, 1);
    advance(200);
    const QueueState waiting = queue("waiter", 0);
    EXPECT_EQ(waiting.pos, 2);
    EXPECT_EQ(waiting.time, 180);
    advance(179.999999);
    EXPECT_EQ(queue("holder", 2).pos, 1);
    EXPECT_EQ(queue("waiter", 2).time, 1);
    advance(0.000001);
    EXPECT_EQ(queue("holder", 2).pos, 0);
    EXPECT_EQ(queue("waiter", 2).pos, 1);
}

// A waiting group that drops out does not restart the holder's time: it
// runs from when the earliest group still waiting began to wait.
TEST_F(Clock, WaiterThatLeavesDoesNotRestartTheHoldersTime)
{
    start();
    add_group("holder", 0, 180);
    add_group("first", 0, 180);
    add_group("second", 0, 180);
    EXPECT_EQ(queue("holder", 0).pos, 1);
    EXPECT_EQ(queue("first", 0).pos, 2);
    advance(10);
    EXPECT_EQ(queue("second", 0).pos, 3);
    advance(90);
    EXPECT_EQ(queue("first", 1).pos, 0);
    EXPECT_EQ(queue("second", 2).time, 90) << "180 s from the wait at t = 10, at t = 100";
    advance(89.999999);
    EXPECT_EQ(queue("holder", 2).pos, 1);
    advance(0.000001);
    EXPECT_EQ(queue("second", 2).pos, 1) << "at t = 190";
}

// Asking again renews the poll time and keeps the group's place.
TEST_F(Clock, RepeatedRequestRenewsThePollTime)
{
    start();
    add_group("app", 60, 180);
    EXPECT_EQ(queue("app", 0).poll, 60);
    advance(50);
    EXPECT_EQ(queue("app", 2).poll, 10);
    const QueueState again = queue("app", 0);
    EXPECT_EQ(again.pos, 1);
    EXPECT_EQ(again.poll, 60);
    advance(20);
    const QueueState later = queue("app", 2);
    EXPECT_EQ(later.pos, 1);
    EXPECT_EQ(later.poll, 40);
}

// Advancing 1 s at once or in ten steps of 0.1 s (with calls between the
// steps that settle what has ended) leaves the camera exactly alike.
TEST_F(Clock, StepsOfTheSameSumLeaveIdenticalPositions)
{
    std::vector<std::string> texts;
    std::vector<ZelmarPtzStatus> records;
    for (const int steps : {1, 10}) {
        SCOPED_TRACE(steps);
        zelmar_cleanup();
        const std::string file = path(std::to_string(steps) + ".state");
        g_setenv("ZELMAR_SIM_STATE", file.c_str(), TRUE);
        start("[camera]\nclock=manual\n[channel 1]\nmax_zoom_speed=30000\n");
        add_group("app");
        // Pan runs on, tilt arrives in between, zoom runs into its limit.
        ASSERT_TRUE(move(1, "app", {3, 37.3}, {1, -7.75}, {3, 100}, 33.3));
        ASSERT_TRUE(move(1, "app", {}, {1, -7.75}, {}, 12.34));
        for (int i = 0; i < steps; i++) {
            advance(1.0 / steps);
            if (steps > 1)
                queue("app", 0);
        }
        EXPECT_EQ(camera_time(), 1.0);
        records.push_back(status());
        gint32 number = 0;
        ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "here", &number, nullptr));
        const std::string text = read_file(file);
        const auto at = text.find("[preset 1 1]");
        ASSERT_NE(at, std::string::npos);
        texts.push_back(text.substr(at));
    }
    EXPECT_EQ(records[0].zoom, 19999);
    EXPECT_EQ(records[0].tilt, -7.75f);
    EXPECT_EQ(std::memcmp(&records[0], &records[1], sizeof records[0]), 0);
    EXPECT_EQ(texts[0], texts[1]) << "the positions to the last bit";
}

// Each advance is rounded to the nearest microsecond; negative, NaN and
// infinite advances, and those past the camera's time range, are refused
// and change nothing.
TEST_F(Clock, AdvancesAreWholeMicrosecondsAndRefusedWhenNotTimes)
{
    start();
    advance(0.0000004);
    EXPECT_EQ(camera_time(), 0.0);
    advance(0.0000006);
    EXPECT_EQ(camera_time(), 0.000001);
    advance(0.0000014);
    EXPECT_EQ(camera_time(), 0.000002);
    advance(0);
    EXPECT_EQ(camera_time(), 0.000002);
    Err err;
    for (const double bad :
         {-0.000001, -1.0, double(NAN), double(INFINITY), -double(INFINITY), 2e11}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(zelmar_sim_advance(bad, err.out()));
        EXPECT_TRUE(err.is(ERROR_INVALID)) << err.message();
    }
    EXPECT_EQ(camera_time(), 0.000002);
}

// The clock is the camera's: an advance in one process moves it for all.
TEST_F(Clock, IsSharedByEveryProcessOnTheStateFile)
{
    start();
    add_group("app");
    ASSERT_TRUE(move(1, "app", {1, 90}, {}, {}, 50));
    const int code = in_child([] {
        zelmar_cleanup();
        ASSERT_TRUE(zelmar_init());
        ASSERT_TRUE(zelmar_sim_advance(0.75, nullptr));
    });
    EXPECT_TRUE(exited(code));
    EXPECT_EQ(camera_time(), 0.75);
    EXPECT_EQ(status().pan, 45.0f);
}

TEST_F(Clock, RealAndManualNeverMix)
{
    // A real clock: the controls refuse, with a code of their own.
    configure("[camera]\n");
    ASSERT_TRUE(zelmar_init());
    EXPECT_FALSE(zelmar_sim_clock_is_manual());
    Err err;
    EXPECT_FALSE(zelmar_sim_advance(1, err.out()));
    EXPECT_TRUE(err.is(ERROR_REAL_CLOCK)) << err.message();
    EXPECT_TRUE(g_error_matches(err.e, ZELMAR_SIM_ERROR, ERROR_REAL_CLOCK))
        << "the header's domain";
    EXPECT_TRUE(g_str_has_prefix(err.message().c_str(), "the camera's clock is real"));
    double t = -1;
    EXPECT_FALSE(zelmar_sim_time(&t, err.out()));
    EXPECT_TRUE(err.is(ERROR_REAL_CLOCK));
    EXPECT_EQ(t, -1);
    gint32 id = -1;
    ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));

    // Processes that disagree about the clock of one state file fail at
    // start-up, naming both clocks, in either order.
    for (const bool manual_file : {false, true}) {
        SCOPED_TRACE(manual_file ? "a manual camera" : "a real camera");
        zelmar_cleanup();
        if (manual_file) {
            g_unlink(state_path().c_str());
            g_unlink((state_path() + ".lock").c_str());
            g_setenv("ZELMAR_SIM_CLOCK", "manual", TRUE);
            ASSERT_TRUE(zelmar_init());
            ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
            zelmar_cleanup();
            g_setenv("ZELMAR_SIM_CLOCK", "real", TRUE);
        } else {
            g_setenv("ZELMAR_SIM_CLOCK", "manual", TRUE);
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zelmar_init());
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string expected =
            std::string("the state file ") + state_path() + " is of a camera whose clock is " +
            (manual_file ? "manual" : "real") + ", and the clock of this process is " +
            (manual_file ? "real" : "manual");
        EXPECT_NE(printed.find(expected), std::string::npos) << printed;
        EXPECT_FALSE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()));
        EXPECT_TRUE(err.is(ERROR_CONFIG)) << err.message();
    }
}

// Without ZELMAR_SIM_STATE a manual camera has a state file of its own, so
// that it never takes over the real-time camera of the same configuration.
TEST_F(Clock, ManualCameraHasADefaultStateFileOfItsOwn)
{
    g_unsetenv("ZELMAR_SIM_STATE");
    g_setenv("XDG_STATE_HOME", path("xdg").c_str(), TRUE);
    const std::string folder = path("xdg/zelmar-sim/");
    gint32 id = -1;
    ASSERT_TRUE(zelmar_init());
    ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
    zelmar_cleanup();
    g_setenv("ZELMAR_SIM_CLOCK", "manual", TRUE);
    ASSERT_TRUE(zelmar_init()) << "the real camera's files are not its own";
    ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
    EXPECT_TRUE(g_file_test((folder + "camera.state.lock").c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(g_file_test((folder + "camera-manual.state.lock").c_str(), G_FILE_TEST_EXISTS));

    // With a configuration: camera-<digest>-manual.state.
    zelmar_cleanup();
    g_unsetenv("ZELMAR_SIM_CLOCK");
    configure("[camera]\nclock=manual\n");
    ASSERT_TRUE(zelmar_init());
    ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
    gchar *digest =
        g_compute_checksum_for_string(G_CHECKSUM_SHA256, path("camera.conf").c_str(), -1);
    const std::string own = folder + "camera-" + std::string(digest, 12) + "-manual.state.lock";
    g_free(digest);
    EXPECT_TRUE(g_file_test(own.c_str(), G_FILE_TEST_EXISTS)) << own;
}

TEST_F(Clock, BadClockSettingsAreRefused)
{
    configure("[camera]\nclock=fast\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  path("camera.conf") + ":2: key “clock” in group “camera”: “fast” is not real "
                                        "or manual"),
              std::string::npos);
    zelmar_cleanup();
    configure("[camera]\n");
    g_setenv("ZELMAR_SIM_CLOCK", "slow", TRUE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "ZELMAR_SIM_CLOCK: “slow” is not real or manual"),
              std::string::npos);
    EXPECT_FALSE(zelmar_sim_clock_is_manual());
}

// This process's failure rules replace ZELMAR_SIM_FAIL's until replaced
// again, outlive zelmar_cleanup, and never touch the test controls.
TEST_F(Clock, FailureRulesOfTheProcess)
{
    g_setenv("ZELMAR_SIM_FAIL", "get_ptz_status", TRUE);
    start();
    add_group("app");
    Err err;
    ASSERT_TRUE(zelmar_sim_set_failures("zelmar_goto_home=busy,*=down", err.out()))
        << err.message();
    EXPECT_FALSE(zelmar_goto_home(0, 1, "app", 0, 0, nullptr, nullptr, err.out()));
    EXPECT_TRUE(err.is(ERROR_INJECTED));
    EXPECT_EQ(err.message(), "busy");
    EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
    EXPECT_EQ(err.message(), "down");
    advance(1); // not a service call: no rule applies

    EXPECT_FALSE(zelmar_sim_set_failures("zelmar_nothing", err.out()));
    EXPECT_TRUE(err.is(ERROR_CONFIG)) << err.message();
    EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out())) << "the rules in force stay";

    ASSERT_TRUE(zelmar_sim_set_failures("goto_home", nullptr));
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    EXPECT_FALSE(zelmar_goto_home(0, 1, "app", 0, 0, nullptr, nullptr, err.out()));
    EXPECT_EQ(err.e, nullptr) << "a failure without an error, after zelmar_cleanup";
    ZelmarPtzStatus *s = nullptr;
    EXPECT_TRUE(zelmar_get_ptz_status(1, &s, nullptr)) << "ZELMAR_SIM_FAIL's rule is replaced";
    g_free(s);

    for (const char *none : {"", static_cast<const char *>(nullptr)}) {
        ASSERT_TRUE(zelmar_sim_set_failures("goto_home", nullptr));
        ASSERT_TRUE(zelmar_sim_set_failures(none, nullptr));
        EXPECT_TRUE(zelmar_goto_home(0, 1, "app", 0, 0, nullptr, nullptr, err.out()))
            << err.message();
    }
}

} // namespace
