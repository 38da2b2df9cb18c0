// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's motion: absolute, relative and continuous moves, the
// limits, speeds and capabilities, and the field of view.
#include "camera_fixture.h"

namespace
{

using namespace camera_fixture;

TEST_F(Camera, FieldOfViewNarrowsWithZoom)
{
    start();
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {}, {}, {1, 19999}, 100, err.out())) << err.message();
    ASSERT_TRUE(comes_to_rest());
    const ZelmarPtzStatus tele = status();
    EXPECT_NEAR(tele.h_fov, 2.5, 1e-4);
    EXPECT_NEAR(tele.h_fov / tele.v_fov, 16.0 / 9.0, 1e-3);

    ASSERT_TRUE(move(1, "app", {}, {}, {1, 10000}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    const float middle = status().h_fov;
    EXPECT_GT(middle, 2.5f);
    EXPECT_LT(middle, 62.0f);
}

TEST_F(Camera, AbsoluteMoveReachesItsTargetAndStops)
{
    start("[camera]\ntime_scale=2\n");
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {1, 90}, {1, -45}, {1, 2499.75}, 50, err.out())) << err.message();
    EXPECT_TRUE(moving());
    const ZelmarPtzStatus underway = status();
    EXPECT_LT(underway.pan, 90.0f);
    EXPECT_EQ(underway.pan_aux, 1u); // moving toward a target

    ASSERT_TRUE(comes_to_rest());
    const ZelmarPtzStatus s = status();
    EXPECT_EQ(s.pan, 90.0f);
    EXPECT_EQ(s.tilt, -45.0f);
    EXPECT_EQ(s.zoom, 2500);
    EXPECT_EQ(s.native_zoom, 2499.75f);
    EXPECT_EQ(s.pan_aux, 0u);
}

TEST_F(Camera, PositionsAreClampedToTheLimits)
{
    start();
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {1, 500}, {1, 60}, {1, 30000}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    ZelmarPtzStatus s = status();
    EXPECT_EQ(s.pan, 180.0f);
    EXPECT_EQ(s.tilt, 20.0f);
    EXPECT_EQ(s.zoom, 19999);

    // Relative moves add to the current position, within the limits too.
    ASSERT_TRUE(move(1, "app", {2, -100}, {2, -200}, {2, -5000}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    s = status();
    EXPECT_EQ(s.pan, 80.0f);
    EXPECT_EQ(s.tilt, -90.0f);
    EXPECT_EQ(s.zoom, 14999);
}

TEST_F(Camera, ContinuousMoveRunsUntilStoppedOrALimit)
{
    start("[camera]\ntime_scale=1\n[channel 1]\nmax_pan_speed=100\nmax_tilt_speed=100\n");
    add_group("app");
    Err err;
    // Pan at half speed (50 degrees a second), tilt downward at full speed.
    ASSERT_TRUE(move(1, "app", {3, 50}, {3, -100}, {}, 0, err.out())) << err.message();
    const float first = status().pan;
    ASSERT_TRUE(eventually([&] { return status().pan > first + 5; }));
    EXPECT_TRUE(moving());
    EXPECT_EQ(status().pan_aux, 2u);

    // A new move leaves alone what it does not name: the tilt runs on.
    ASSERT_TRUE(move(1, "app", {3, 0}, {}, {}, 0, err.out())) << err.message();
    const float stopped = status().pan;
    EXPECT_TRUE(moving()); // tilt still heads for its limit
    ASSERT_TRUE(eventually([&] { return status().tilt == -90.0f; }));
    EXPECT_FALSE(moving()); // resting against the lower tilt limit
    EXPECT_EQ(status().pan, stopped);
    EXPECT_LT(stopped, 180.0f);

    // Into the upper pan limit: it stops there and reports not moving.
    ASSERT_TRUE(move(1, "app", {3, 100}, {}, {}, 0, err.out())) << err.message();
    EXPECT_TRUE(moving());
    ASSERT_TRUE(eventually([&] { return status().pan == 180.0f; }));
    EXPECT_FALSE(moving());
    EXPECT_EQ(status().pan_aux, 0u);
}

TEST_F(Camera, SpeedZeroMeansTheDefaultSpeed)
{
    start("[camera]\ntime_scale=1\n[channel 1]\nmax_pan_speed=20\ndefault_speed=25\n"
          "[channel 2]\nmax_pan_speed=20\n");
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {1, 170}, {}, {}, 0, err.out()));
    ASSERT_TRUE(move(2, "app", {1, 170}, {}, {}, 100, err.out()));
    g_usleep(300000);
    const double slow = status(1).pan, fast = status(2).pan;
    ASSERT_GT(slow, 0.5);
    EXPECT_NEAR(fast / slow, 4.0, 0.6);
}

TEST_F(Camera, MovesOutsideTheCapabilitiesFail)
{
    start("[camera]\ntime_scale=10\n[channel 1]\ncapabilities=0x049\n");
    add_group("app");
    Err err;
    EXPECT_FALSE(move(1, "app", {2, 10}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_UNSUPPORTED));
    EXPECT_EQ(err.message(),
              "video channel 1 cannot move pan relatively (capability 0x002 is not set)");
    EXPECT_FALSE(move(1, "app", {}, {}, {3, 20}, 0, err.out()));
    EXPECT_EQ(err.message(),
              "video channel 1 cannot move zoom continuously (capability 0x100 is not set)");
    EXPECT_FALSE(move(1, "app", {1, 10}, {4, 0}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_INVALID));
    EXPECT_FALSE(moving()); // a refused move changes nothing, the pan included

    // A stop is always accepted; absolute moves are allowed.
    EXPECT_TRUE(move(1, "app", {3, 0}, {3, 0}, {3, 0}, 0, err.out())) << err.message();
    EXPECT_TRUE(move(1, "app", {1, 10}, {}, {}, 0, err.out())) << err.message();

    EXPECT_FALSE(zelmar_move_ptz_ext(1, 1, "app", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, err.out()));
    EXPECT_NE(err.message().find("invoke type 1 is not supported"), std::string::npos);
}

TEST_F(Camera, MotionOutlivesTheProcessThatStartedIt)
{
    start("[camera]\ntime_scale=1\n");
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {1, 30}, {}, {}, 100, err.out()));
    const pid_t child = fork();
    if (child == 0) {
        // Another process sees the same camera moving, and then at rest.
        zelmar_cleanup();
        const bool ok = zelmar_init() && moving() && comes_to_rest() && status().pan == 30.0f;
        _exit(ok ? 0 : 1);
    }
    int code = -1;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
}

} // namespace
