// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera through its service operations: configuration, motion,
// presets, user groups and the control queue, the state file shared between
// processes, the trace and the failures asked for.
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "camera_calls.h"
#include "sandbox.h"
#include "zelmar.h"

namespace
{

using calls::add_group;
using calls::Err;
using calls::fixed;
using calls::Motion;
using calls::move;
using calls::moving;
using calls::status;
using sandbox::eventually;
using sandbox::exited;
using sandbox::hidden_files;
using sandbox::in_child;
using sandbox::make_read_only;
using sandbox::read_file;
using sandbox::SKIPPED;
using sandbox::write_file;

// The error codes are spelled out as numbers, so a test that compares with one of them also pins
// its numeric value. Renumbering an error in the library therefore shows up as failures here.
constexpr gint ERROR_CONFIG = 1, ERROR_STATE = 2, ERROR_INVALID = 3, ERROR_NO_CHANNEL = 4,
               ERROR_NO_PTZ = 5, ERROR_UNSUPPORTED = 6, ERROR_NOT_FOUND = 7, ERROR_EXISTS = 8,
               ERROR_CONTROLLED = 9, ERROR_INJECTED = 11;

// Polls the motion state until the channel stands still. The result is that of the wait, so a
// camera that never stops gives false instead of hanging the test; callers assert on it before
// they read a position.
bool comes_to_rest(gint channel = 1)
{
    return eventually([&] { return !moving(channel); });
}

// The entries are copies by value. Their names are read after the library's own records have been
// freed, so this relies on the name lying inside the record and not behind a pointer.
struct Presets {
    std::vector<ZelmarPreset> entries;
};

// Lists a channel's presets as the given group and fails the running test if the query fails.
// After a failed query the count is still 0 unless the call wrote one, so the caller gets an empty
// list and the test goes on.
Presets presets(gint channel, const char *group)
{
    ZelmarPreset **array = nullptr;
    guint16 count = 0;
    Err err;
    EXPECT_TRUE(zelmar_query_presets(channel, group, 0, 0, &array, &count, err.out()))
        << err.message();
    Presets out;
    for (guint16 i = 0; i < count; i++) {
        // The result has two levels: an array of pointers, each to a record allocated on its own.
        // Each record is copied before it is freed, and the array goes last because the loop still
        // reads the pointers from it.
        out.entries.push_back(*array[i]);
        g_free(array[i]);
    }
    g_free(array);
    return out;
}

// The start value -9 is one that the queue does not report in these tests, where 0 means not
// queued and a time of -1 means no limit. A field that is still -9 was therefore not written by
// the call.
struct QueueState {
    gint32 pos = -9, time = -9, poll = -9;
};

// The request selects the action, as the tests show: 0 joins the queue, 1 leaves it, 2 looks up
// the place without joining, 3 polls to keep the place, and 4 is invalid. Position 1 is the holder
// and 0 means not queued. Poll by a group that is not queued fails with ERROR_NOT_FOUND, while a
// look-up by a registered group succeeds.
gboolean queue(gint channel, const char *group, gint32 request, QueueState &q, GError **error)
{
    return zelmar_queue(channel, group, 0, request, &q.pos, &q.time, &q.poll, error);
}

// Runs the camera's clock at ten times real time, so that moves end soon. Tests that must catch a
// move under way choose a smaller factor of their own.
constexpr const char *FAST = "[camera]\ntime_scale=10\n";

// Fixture for one virtual camera per test. The library keeps its loaded camera for the whole
// process, so a changed configuration or environment takes effect after zelmar_cleanup() and a new
// zelmar_init(). Forked children do the same first, because they inherit the parent's loaded
// camera and must attach to the shared files as a process of their own.
class Camera : public sandbox::Sandbox
{
  protected:
    void TearDown() override
    {
        // The library is closed before the base fixture takes its sandbox down, and also after
        // tests in which zelmar_init() failed, so that the next test does not begin with this
        // camera still loaded.
        zelmar_cleanup();
        Sandbox::TearDown();
    }

    // An ASSERT leaves just the function it stands in. When zelmar_init() fails here, the test is
    // marked as failed but its body continues after the call to start().
    void start(const std::string &config = FAST)
    {
        configure(config);
        ASSERT_TRUE(zelmar_init());
    }
};

// --- configuration ----------------------------------------------------------

TEST_F(Camera, BuiltInDefaultNeedsNoEnvironment)
{
    // Without a state path of its own the camera falls back to the XDG state folder. That variable
    // is pointed into the sandbox before zelmar_init(), so the default path is exercised without
    // touching the user's real state.
    g_unsetenv("ZELMAR_SIM_STATE");
    g_setenv("XDG_STATE_HOME", path("xdg").c_str(), TRUE);
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(zelmar_get_num_video_channels(), 1);

    ZelmarPtzCapabilities *caps = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_driver_capabilities(1, &caps, nullptr));
    EXPECT_EQ(caps->mask, 0x3FFu);
    g_free(caps);

    ZelmarPtzLimits *limits = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_limits(1, &limits, nullptr));
    EXPECT_EQ(limits->min_pan, -180);
    EXPECT_EQ(limits->max_pan, 180);
    EXPECT_EQ(limits->min_tilt, -90);
    EXPECT_EQ(limits->max_tilt, 20);
    EXPECT_EQ(limits->min_zoom, 0);
    EXPECT_EQ(limits->max_zoom, 19999);
    g_free(limits);

    // At home, fully wide: 62 degrees across, 16:9.
    const ZelmarPtzStatus s = status();
    EXPECT_EQ(s.pan, 0.0f);
    EXPECT_EQ(s.tilt, 0.0f);
    EXPECT_EQ(s.zoom, 0);
    EXPECT_NEAR(s.h_fov, 62.0, 1e-4);
    // The aspect ratio holds for the picture's sides and not for its angles, so the height is
    // worked out through the tangent. Half of 62 is 31 degrees; tan 31° is about 0.601, times 9/16
    // about 0.338, whose arctangent is about 18.7 degrees, so the vertical angle is about 37.35
    // degrees and not 62 * 9/16 = 34.9.
    const double v = 2 * std::atan(std::tan(31.0 * G_PI / 180) * 9 / 16) * 180 / G_PI;
    EXPECT_NEAR(s.v_fov, v, 1e-4);

    // The state goes under $XDG_STATE_HOME once something changes.
    EXPECT_GE(add_group("app"), 0);
    // Registering a group is enough to create the lock file, but not the state file. That one is
    // looked for after the first preset.
    EXPECT_TRUE(g_file_test(path("xdg/zelmar-sim/camera.state.lock").c_str(), G_FILE_TEST_EXISTS));
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    EXPECT_TRUE(g_file_test(path("xdg/zelmar-sim/camera.state").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(Camera, FieldOfViewNarrowsWithZoom)
{
    start();
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {}, {}, {1, 19999}, 100, err.out())) << err.message();
    ASSERT_TRUE(comes_to_rest());
    const ZelmarPtzStatus tele = status();
    EXPECT_NEAR(tele.h_fov, 2.5, 1e-4);
    // The ratio of the angles may be compared with 16:9 directly just because the view is narrow,
    // where tangent and angle nearly agree: 2.5 degrees across gives about 1.406 degrees of
    // height, a ratio of 1.7776 against 1.7778. At 62 degrees the same check would give about
    // 1.66.
    EXPECT_NEAR(tele.h_fov / tele.v_fov, 16.0 / 9.0, 1e-3);

    ASSERT_TRUE(move(1, "app", {}, {}, {1, 10000}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    const float middle = status().h_fov;
    // Between the ends of the zoom range the angle is merely held between the two extremes, so the
    // curve by which it narrows is not fixed by this test.
    EXPECT_GT(middle, 2.5f);
    EXPECT_LT(middle, 62.0f);
}

// Channel 1 has no group in this configuration and still counts, so naming channels 2 and 3 yields
// a camera of three. Channels 2 and 3 then show that settings and defaults apply channel by
// channel.
TEST_F(Camera, ChannelsOfTheirOwn)
{
    start("[camera]\ntime_scale=10\n"
          "[channel 2]\nptz=false\n"
          "[channel 3]\ncapabilities=0x1FF\npan_min=-170\npan_max=170\ntilt_min=-45\n"
          "tilt_max=45\nmax_pan_speed=30\nhome_pan=15\n");
    EXPECT_EQ(zelmar_get_num_video_channels(), 3);

    // Without PTZ the probe fails, also with no error slot, and so does all else.
    ZelmarPtzCapabilities *caps = nullptr;
    EXPECT_FALSE(zelmar_get_ptz_driver_capabilities(2, &caps, nullptr));
    EXPECT_EQ(caps, nullptr);
    Err err;
    ZelmarPtzStatus *s = nullptr;
    EXPECT_FALSE(zelmar_get_ptz_status(2, &s, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_PTZ)) << err.message();
    EXPECT_EQ(err.message(), "video channel 2 has no PTZ");
    EXPECT_EQ(s, nullptr);
    // The group is registered before the move, so that the refusal can come from the channel's
    // missing PTZ and not from an unknown group.
    add_group("app");
    EXPECT_FALSE(move(2, "app", {1, 10}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_PTZ));

    ASSERT_TRUE(zelmar_get_ptz_driver_capabilities(3, &caps, nullptr));
    EXPECT_EQ(caps->mask, 0x1FFu);
    EXPECT_EQ(caps->max_pan_speed, 30);
    g_free(caps);
    ZelmarPtzLimits *limits = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_limits(3, &limits, nullptr));
    EXPECT_EQ(limits->min_pan, -170);
    EXPECT_EQ(limits->max_tilt, 45);
    EXPECT_EQ(limits->max_zoom, 9999); // no wide zoom range without 0x200
    g_free(limits);
    // A fresh camera starts at its home position, and home_pan=15 was set for this channel alone.
    EXPECT_EQ(status(3).pan, 15.0f);

    EXPECT_FALSE(zelmar_get_ptz_status(4, &s, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_CHANNEL));
    EXPECT_EQ(err.message(), "there is no video channel 4 (the camera has 3)");
}

// Each case is one faulty configuration and the start of the message it must give, including the
// line number. The message is expected twice: printed by zelmar_init(), and again as the error of
// a later call.
TEST_F(Camera, BadConfigurationNamesFileLineAndKey)
{
    struct Case {
        const char *text;
        const char *expected; // after "<file>:"
    };
    const Case cases[] = {
        {"[camera]\ntime_scale=10\n[channel 1]\npan_min=left\n",
         "4: key “pan_min” in group “channel 1”: “left” is not a whole number"},
        {"[channel 1]\n\n# a comment\ntilt_max=400\n",
         "4: key “tilt_max” in group “channel 1”: 400 is outside -180 to 180"},
        {"[channel 1]\npan_min=10\npan_max=-10\n",
         "3: key “pan_max” in group “channel 1”: the range 10 to -10 is empty"},
        {"[channel 1]\nzoom_max=30000\n",
         "2: key “zoom_max” in group “channel 1”: 30000 is outside 0 to 19999"},
        {"[channel 1]\ncapabilities=0x1FF\nzoom_max=12000\n",
         "3: key “zoom_max” in group “channel 1”: 12000 is outside 0 to 9999"},
        {"[channel 1]\nhome_tilt=45\n",
         "2: key “home_tilt” in group “channel 1”: 45 is outside -90 to 20"},
        {"[camera]\ntime_scale=0\n", "2: key “time_scale” in group “camera”: 0 is outside above 0"},
        {"[channel 1]\npan_mni=3\n", "2: unknown key “pan_mni” in group “channel 1”"},
        {"[camera]\n[chanel 2]\n", "2: unknown group “chanel 2”"},
        {"[camera]\nchannels=1\n[channel 2]\n",
         "3: group “channel 2” is beyond the 1 channels of [camera]"},
        {"[channel 100]\n", "1: group “channel 100” is beyond the 64 channels a camera can have"},
        {"[camera]\ntime_scale 10\n", "2: “time_scale 10” is not a key=value pair"},
        {"time_scale=10\n", "1: key “time_scale” stands before any [group]"},
        {"[channel 1]\nptz=maybe\n", "2: key “ptz” in group “channel 1”: “maybe” is not true"},
        {"[channel 1]\naspect_ratio=wide\n", "2: key “aspect_ratio” in group “channel 1”"},
        {"[channel 1]\nh_fov_wide=20\nh_fov_tele=30\n",
         "3: key “h_fov_tele” in group “channel 1”: the tele field of view 30 is wider"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the camera of the case before. Without this, zelmar_init() would not start from
        // the configuration written on the next line.
        zelmar_cleanup();
        configure(c.text);
        // The capture surrounds zelmar_init() alone and is collected right after it, so that the
        // text searched belongs to this case and the next capture can begin.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zelmar_init());
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string where = path("camera.conf") + ":" + c.expected;
        EXPECT_NE(printed.find(where), std::string::npos) << printed;

        // Every call fails with the same message; nothing is written.
        EXPECT_EQ(zelmar_get_num_video_channels(), 0);
        Err err;
        // Starts at a value that is neither a valid result nor the expected one, which shows that
        // the failing call itself writes -1.
        gint32 id = 7;
        EXPECT_FALSE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, err.out()));
        EXPECT_EQ(id, -1);
        EXPECT_TRUE(err.is(ERROR_CONFIG));
        EXPECT_NE(err.message().find(where), std::string::npos) << err.message();
        EXPECT_FALSE(g_file_test(state_path().c_str(), G_FILE_TEST_EXISTS));
    }
}

// The documented maximum of every setting is accepted, and one step beyond
// it is not.
TEST_F(Camera, EverySettingTakesItsDocumentedMaximum)
{
    // Settings that limit each other must meet without a clash here: the home position lies
    // exactly on the limits, and h_fov_tele equals h_fov_wide, which passes because the tele view
    // is not wider than the wide one.
    const std::string top = "[camera]\nchannels=64\ntime_scale=1000000\nlock_timeout=3600\n"
                            "[channel 1]\ncapabilities=0x3FF\npan_min=-360\npan_max=360\n"
                            "tilt_min=-180\ntilt_max=180\nzoom_min=0\nzoom_max=19999\n"
                            "max_pan_speed=10000\nmax_tilt_speed=10000\nmax_zoom_speed=1000000\n"
                            "default_speed=100\nhome_pan=360\nhome_tilt=180\nhome_zoom=19999\n"
                            "h_fov_wide=179\nh_fov_tele=179\naspect_ratio=10\nmax_presets=1000\n";
    // The two environment settings stay at their maximum during the loop over the file's settings
    // below. A time_scale of 1000001 in the file is thus refused even though the environment also
    // gives a time scale.
    g_setenv("ZELMAR_SIM_TIME_SCALE", "1000000", TRUE);
    g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", "3600", TRUE);
    start(top);
    EXPECT_EQ(zelmar_get_num_video_channels(), 64);
    ZelmarPtzCapabilities *caps = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_driver_capabilities(1, &caps, nullptr));
    EXPECT_EQ(caps->mask, 0x3FFu);
    EXPECT_EQ(caps->max_pan_speed, 10000);
    EXPECT_EQ(caps->max_zoom_speed, 1000000);
    g_free(caps);
    const ZelmarPtzStatus s = status();
    EXPECT_EQ(s.pan, 360.0f);
    EXPECT_EQ(s.tilt, 180.0f);
    EXPECT_EQ(s.zoom, 19999);
    EXPECT_NEAR(s.h_fov, 179.0, 1e-3);
    EXPECT_EQ(add_group("app"), 0);

    // Each pair is a piece of the text above and its replacement. The first piece has to occur
    // there literally: if it does not, find() gives npos and replace() throws, so the pairs must
    // be kept in step with the text.
    const char *beyond[][2] = {
        {"channels=64", "channels=65"},
        {"time_scale=1000000", "time_scale=1000001"},
        {"lock_timeout=3600", "lock_timeout=3601"},
        {"pan_max=360", "pan_max=361"},
        {"tilt_max=180", "tilt_max=181"},
        {"zoom_max=19999", "zoom_max=20000"},
        {"max_pan_speed=10000", "max_pan_speed=10001"},
        {"max_tilt_speed=10000", "max_tilt_speed=10001"},
        {"max_zoom_speed=1000000", "max_zoom_speed=1000001"},
        {"default_speed=100", "default_speed=101"},
        {"h_fov_wide=179", "h_fov_wide=180"},
        {"aspect_ratio=10", "aspect_ratio=10.01"},
        {"max_presets=1000", "max_presets=1001"},
    };
    for (const auto &change : beyond) {
        SCOPED_TRACE(change[1]);
        std::string text = top;
        text.replace(text.find(change[0]), std::strlen(change[0]), change[1]);
        zelmar_cleanup();
        configure(text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zelmar_init());
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(path("camera.conf") + ":"), std::string::npos) << printed;
    }
    for (const char *setting : {"ZELMAR_SIM_TIME_SCALE=1000001", "ZELMAR_SIM_LOCK_TIMEOUT=3601"}) {
        SCOPED_TRACE(setting);
        // The part before the equals sign is the variable's name and the part after it the value.
        // In “ZELMAR_SIM_LOCK_TIMEOUT=3601” that gives the name and “3601”; the name is needed
        // again to find the message and to unset the variable.
        const std::string name(setting, std::strchr(setting, '=') - setting);
        zelmar_cleanup();
        configure(top);
        g_setenv(name.c_str(), std::strchr(setting, '=') + 1, TRUE);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zelmar_init());
        EXPECT_NE(testing::internal::GetCapturedStderr().find(name + ": "), std::string::npos);
        // Removed before the next round, so that the second variable is refused for its own value
        // and not for the one left by the first.
        g_unsetenv(name.c_str());
    }
}

// Three faults in turn, each taken away before the next is set up, so that every zelmar_init() has
// a single reason to fail. A configuration file that is named but absent is an error and not a
// reason to use the built-in default.
TEST_F(Camera, MissingConfigurationAndBadSettings)
{
    g_setenv("ZELMAR_SIM_CONFIG", path("nowhere.conf").c_str(), TRUE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read the camera configuration " +
                                                          path("nowhere.conf")),
              std::string::npos);

    zelmar_cleanup();
    // With no configuration named, the built-in default applies and is valid, which leaves the
    // time scale as the one thing that can be refused.
    g_unsetenv("ZELMAR_SIM_CONFIG");
    g_setenv("ZELMAR_SIM_TIME_SCALE", "fast", TRUE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ZELMAR_SIM_TIME_SCALE: “fast”"),
              std::string::npos);

    zelmar_cleanup();
    g_unsetenv("ZELMAR_SIM_TIME_SCALE");
    // The last letter of the operation is missing on purpose. A misspelt name is refused at
    // start-up, where it would otherwise be a failure request that never takes effect.
    g_setenv("ZELMAR_SIM_FAIL", "zelmar_goto_hom", TRUE);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "ZELMAR_SIM_FAIL: “zelmar_goto_hom” is not an operation"),
              std::string::npos);
}

// --- motion -----------------------------------------------------------------

TEST_F(Camera, AbsoluteMoveReachesItsTargetAndStops)
{
    // Only twice real time: the camera must still be on its way when the status is read straight
    // after the move.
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
    // The zoom is reported twice: 2499.75 rounds to 2500 in the integer field and stays unrounded
    // in native_zoom. Exact comparison of floats works because the camera ends on the target
    // itself and 2499.75 has an exact binary form.
    EXPECT_EQ(s.zoom, 2500);
    EXPECT_EQ(s.native_zoom, 2499.75f);
    EXPECT_EQ(s.pan_aux, 0u);
}

// Positions beyond a limit are not refused but cut to it. The second move then shows that relative
// steps count from where the camera really stands.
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
    // Pan goes from the clamped 180 to 80; had the requested 500 been remembered, 400 would have
    // been clamped back to 180. Tilt asks for 20 - 200 = -180 and stops at -90, and zoom goes from
    // 19999 to 14999.
    EXPECT_EQ(s.pan, 80.0f);
    EXPECT_EQ(s.tilt, -90.0f);
    EXPECT_EQ(s.zoom, 14999);
}

TEST_F(Camera, ContinuousMoveRunsUntilStoppedOrALimit)
{
    // With a maximum of 100 degrees a second a speed in percent is also the speed in degrees a
    // second, and real time leaves room to observe the motion. The tilt takes about 0.9 seconds to
    // its lower limit of -90.
    start("[camera]\ntime_scale=1\n[channel 1]\nmax_pan_speed=100\nmax_tilt_speed=100\n");
    add_group("app");
    Err err;
    // Pan at half speed (50 degrees a second), tilt downward at full speed.
    ASSERT_TRUE(move(1, "app", {3, 50}, {3, -100}, {}, 0, err.out())) << err.message();
    // A first reading to compare with, since the camera may already have moved a little. Waiting
    // for 5 degrees more proves motion without depending on exact timing.
    const float first = status().pan;
    ASSERT_TRUE(eventually([&] { return status().pan > first + 5; }));
    EXPECT_TRUE(moving());
    EXPECT_EQ(status().pan_aux, 2u);

    // A new move leaves alone what it does not name: the tilt runs on.
    ASSERT_TRUE(move(1, "app", {3, 0}, {}, {}, 0, err.out())) << err.message();
    // Read after the stop has been accepted. Comparing it later for equality, once the tilt has
    // run to its limit, shows that the pan did not creep on meanwhile.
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
    // The three values of this field seen here are 1 on the way to a target, 2 in continuous
    // motion and 0 at rest. A continuous move that has met its limit counts as at rest.
    EXPECT_EQ(status().pan_aux, 0u);
}

// Compares two channels that differ in how their speed is set: channel 1 asks for speed 0 and gets
// its default of 25 percent, 5 degrees a second, while channel 2 asks for 100 percent, 20 degrees
// a second.
TEST_F(Camera, SpeedZeroMeansTheDefaultSpeed)
{
    start("[camera]\ntime_scale=1\n[channel 1]\nmax_pan_speed=20\ndefault_speed=25\n"
          "[channel 2]\nmax_pan_speed=20\n");
    add_group("app");
    Err err;
    ASSERT_TRUE(move(1, "app", {1, 170}, {}, {}, 0, err.out()));
    ASSERT_TRUE(move(2, "app", {1, 170}, {}, {}, 100, err.out()));
    // After 0.3 seconds the channels are near 1.5 and 6 degrees, far from the target at 170, so
    // both are still at constant speed and their ratio is about 4.
    g_usleep(300000);
    const double slow = status(1).pan, fast = status(2).pan;
    // Guards the division below and makes sure the slow channel has moved far enough for the ratio
    // to mean something. The margin of 0.6 allows for the moves being started, and the positions
    // read, one after the other.
    ASSERT_GT(slow, 0.5);
    EXPECT_NEAR(fast / slow, 4.0, 0.6);
}

TEST_F(Camera, MovesOutsideTheCapabilitiesFail)
{
    // 0x049 is 0x001, 0x008 and 0x040 together. It contains neither 0x002 nor 0x100, the two bits
    // that the refusals below name.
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
    // The pan part is valid and the tilt part has an unknown mode. The whole request is checked
    // before any axis starts, so the pan must not move either.
    EXPECT_FALSE(move(1, "app", {1, 10}, {4, 0}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_INVALID));
    EXPECT_FALSE(moving()); // a refused move changes nothing, the pan included

    // A stop is always accepted; absolute moves are allowed.
    EXPECT_TRUE(move(1, "app", {3, 0}, {3, 0}, {3, 0}, 0, err.out())) << err.message();
    EXPECT_TRUE(move(1, "app", {1, 10}, {}, {}, 0, err.out())) << err.message();

    // Called directly because the move helper always passes invoke type 0, as the trace test
    // shows; the first argument is the type under test.
    EXPECT_FALSE(zelmar_move_ptz_ext(1, 1, "app", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, err.out()));
    EXPECT_NE(err.message().find("invoke type 1 is not supported"), std::string::npos);
}

// The parent starts a move and a forked child watches it end. The motion has to come from the
// shared files, since the child gives up the camera it inherited before it looks.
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
        // _exit() ends the child without running the parent's copied test framework or exit
        // handlers. The outcome travels in the exit status, because failures recorded in a child
        // do not reach the parent's test result.
        _exit(ok ? 0 : 1);
    }
    int code = -1;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
}

// --- presets and home -------------------------------------------------------

TEST_F(Camera, PresetsRoundTrip)
{
    start("[camera]\ntime_scale=10\n[channel 1]\nhome_pan=10\nhome_tilt=-5\nhome_zoom=100\n");
    add_group("app");
    Err err;
    gint32 number = 0;
    ASSERT_TRUE(move(1, "app", {1, 45}, {1, -30}, {1, 4000}, 100, err.out()));
    // A preset stores where the camera stands, so creating one before the move has ended would
    // save a position on the way.
    ASSERT_TRUE(comes_to_rest());
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()))
        << err.message();
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(move(1, "app", {1, -60}, {1, 10}, {1, 0}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()));
    EXPECT_EQ(number, 2);

    EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()));
    EXPECT_TRUE(err.is(ERROR_EXISTS));
    EXPECT_EQ(err.message(), "video channel 1 already has a preset named “door” (number 1)");
    // The four refused names are an empty one, one with a line break, bytes that are not valid
    // UTF-8, and one of 64 bytes. They are refused for their form, before numbers or duplicates
    // matter.
    for (const char *bad : {"", "line\nbreak", "\xff\xfe",
                            "a name of sixty-four bytes, one more than a preset name may have"}) {
        EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, bad, &number, err.out())) << bad;
        EXPECT_TRUE(err.is(ERROR_INVALID));
    }

    Presets list = presets(1, "app");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].number, 1);
    EXPECT_STREQ(list.entries[0].name, "door");
    EXPECT_EQ(list.entries[0].pan, 45.0f);
    EXPECT_EQ(list.entries[0].tilt, -30.0f);
    EXPECT_EQ(list.entries[0].zoom, 4000);
    EXPECT_STREQ(list.entries[1].name, "gate");

    // Back to the door by number, to the gate by name, then home.
    ASSERT_TRUE(
        zelmar_goto_preset_number(0, 1, "app", 0, 1, fixed(100), nullptr, nullptr, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 45.0f);
    EXPECT_EQ(status().zoom, 4000);
    ASSERT_TRUE(
        zelmar_goto_preset_name(0, 1, "app", 0, "gate", fixed(0), nullptr, nullptr, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, -60.0f);
    ASSERT_TRUE(zelmar_goto_home(0, 1, "app", 0, fixed(100), nullptr, nullptr, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 10.0f);
    EXPECT_EQ(status().tilt, -5.0f);
    EXPECT_EQ(status().zoom, 100);

    // Set stores the current position again; remove frees the number.
    ASSERT_TRUE(zelmar_set_preset_name(1, "app", 0, "gate", 0, err.out())) << err.message();
    // The camera stands at home when the preset is set again, so the pan of “gate” changes from
    // -60 to 10. It keeps its number 2 and thus its index 1 in the list.
    EXPECT_EQ(presets(1, "app").entries[1].pan, 10.0f);
    // Preset 2 exists, so the refusal comes from the last argument being 1. The call for number 9
    // further down passes 0 there and gets ERROR_NOT_FOUND instead.
    EXPECT_FALSE(zelmar_set_preset_number(1, "app", 0, 2, 1, err.out()));
    EXPECT_TRUE(err.is(ERROR_INVALID));
    ASSERT_TRUE(zelmar_remove_preset_number(1, "app", 0, 1, err.out()));
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "window", &number, err.out()));
    // The new preset takes the lowest free number: “door” gave up 1, while “gate” still held 2.
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(zelmar_remove_preset_name(1, "app", 0, "gate", err.out()));
    list = presets(1, "app");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_STREQ(list.entries[0].name, "window");

    EXPECT_FALSE(zelmar_remove_preset_number(1, "app", 0, 2, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
    EXPECT_EQ(err.message(), "video channel 1 has no preset number 2");
    EXPECT_FALSE(zelmar_goto_preset_name(0, 1, "app", 0, "gate", 0, nullptr, nullptr, err.out()));
    EXPECT_EQ(err.message(), "video channel 1 has no preset named “gate”");
    EXPECT_FALSE(zelmar_set_preset_number(1, "app", 0, 9, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
}

// Names with backslashes, escape letters and spaces at either end come back
// unchanged, through the live copy and through the state file's text.
TEST_F(Camera, NamesWithBackslashesComeBackUnchanged)
{
    start();
    const std::string names[] = {"dir\\new", "x\\s", "c:\\\\", "\\", " lead", "trail ", "a\\tb"};
    std::vector<gint32> ids;
    for (const std::string &name : names)
        ids.push_back(add_group(name.c_str()));
    // By now the groups are registered. That order matters: creating a preset is what writes the
    // groups into the state file, where the second round looks for them.
    gint32 number = 0;
    for (const std::string &name : names) {
        Err err;
        ASSERT_TRUE(
            zelmar_create_preset_name(1, names[0].c_str(), 0, name.c_str(), &number, err.out()))
            << err.message();
    }
    for (const bool from_text : {false, true}) {
        SCOPED_TRACE(from_text ? "from the state file" : "from the live copy");
        zelmar_cleanup();
        if (from_text)
            g_unlink((state_path() + ".lock").c_str());
        ASSERT_TRUE(zelmar_init());
        // Registering a name again gives back its old id when the stored name matches exactly. A
        // name altered on the way would count as a new group and receive a new id.
        for (size_t i = 0; i < std::size(names); i++)
            EXPECT_EQ(add_group(names[i].c_str()), ids[i]) << "the same group: " << names[i];
        const Presets list = presets(1, names[0].c_str());
        ASSERT_EQ(list.entries.size(), std::size(names));
        for (size_t i = 0; i < std::size(names); i++)
            EXPECT_EQ(list.entries[i].name, names[i]);
    }
}

TEST_F(Camera, PresetsAreLimitedAndEmptyListsAreNull)
{
    start("[camera]\ntime_scale=10\n[channel 1]\nmax_presets=2\n");
    add_group("app");
    // Deliberately not null, and never dereferenced: the call has to overwrite both the pointer
    // and the count of 9, as a caller would otherwise walk an array that does not exist.
    ZelmarPreset **array = reinterpret_cast<ZelmarPreset **>(0x1);
    guint16 count = 9;
    Err err;
    ASSERT_TRUE(zelmar_query_presets(1, "app", 0, 0, &array, &count, err.out()));
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count, 0);
    gint32 number = 0;
    EXPECT_TRUE(zelmar_create_preset_name(1, "app", 0, "a", &number, err.out()));
    EXPECT_TRUE(zelmar_create_preset_name(1, "app", 0, "b", &number, err.out()));
    EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "c", &number, err.out()));
    EXPECT_EQ(err.message(), "video channel 1 has no room for another preset (max_presets is 2)");
}

// Twenty processes add one preset each at about the same time. If reading, changing and writing
// back were not one locked step, two of them could take the same number or one could overwrite the
// other's file.
TEST_F(Camera, ConcurrentProcessesLoseNoPreset)
{
    start();
    add_group("app");
    constexpr int N = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < N; i++) {
        const pid_t child = fork();
        if (child == 0) {
            // The child drops the camera copied by fork() and loads it again, so that it works
            // with the others purely through the files, as an unrelated process would.
            zelmar_cleanup();
            gint32 number = 0;
            const std::string name = "p" + std::to_string(i);
            const bool ok = zelmar_init() &&
                            zelmar_create_preset_name(1, "app", 0, name.c_str(), &number, nullptr);
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int code = -1;
        ASSERT_EQ(waitpid(child, &code, 0), child);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    }
    const Presets list = presets(1, "app");
    ASSERT_EQ(list.entries.size(), static_cast<size_t>(N));
    std::set<std::string> names;
    // Which process gets which number depends on timing, so the numbers are expected to be 1 to 20
    // in list order, while the names are gathered in a set and merely counted as distinct.
    for (int i = 0; i < N; i++) {
        EXPECT_EQ(list.entries[static_cast<size_t>(i)].number, i + 1);
        names.insert(list.entries[static_cast<size_t>(i)].name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(N));

    // A valid state file, private to its owner, and no temporary file left.
    zelmar_cleanup();
    // Loading once more after the last writer makes the library parse the file and check it.
    EXPECT_TRUE(zelmar_init());
    struct stat st {
    };
    ASSERT_EQ(stat(state_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    GDir *dir = g_dir_open(dir_.c_str(), 0, nullptr);
    // g_dir_read_name() leaves out “.” and “..”, so any name that begins with a dot here is a
    // leftover temporary file.
    while (const char *name = g_dir_read_name(dir))
        EXPECT_NE(name[0], '.') << name;
    g_dir_close(dir);
}

// --- user groups and the control queue --------------------------------------

TEST_F(Camera, GroupsAreCountedByName)
{
    start();
    const gint32 a = add_group("app");
    EXPECT_EQ(add_group("app"), a);
    const gint32 b = add_group("other");
    EXPECT_NE(b, a);
    Err err;
    EXPECT_TRUE(zelmar_remove_user_group(a, err.out()));
    EXPECT_TRUE(move(1, "app", {1, 1}, {}, {}, 0, err.out())) << "one user of app is left";
    EXPECT_TRUE(zelmar_remove_user_group(a, err.out()));
    EXPECT_FALSE(move(1, "app", {1, 1}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
    EXPECT_EQ(err.message(), "there is no user group named “app” (zelmar_add_user_group adds one)");
    EXPECT_FALSE(zelmar_remove_user_group(a, err.out()));
    EXPECT_EQ(err.message(), "there is no user group with id " + std::to_string(a));
    // With 0 for “app” and 1 for “other”, the name that returns gets 2. A program that still holds
    // the old id can therefore not act on the new group by mistake.
    EXPECT_EQ(add_group("app"), b + 1) << "ids are not reused";
}

// Follows one handover between two groups. While “a” holds the channel, moves, presets and home
// are closed to “b” but listing presets is not; after “a” leaves, the roles are reversed.
TEST_F(Camera, TheHolderControlsTheChannelOthersWait)
{
    start();
    add_group("a");
    add_group("b");
    Err err;
    QueueState q;
    ASSERT_TRUE(queue(1, "a", 0, q, err.out())) << err.message();
    EXPECT_EQ(q.pos, 1);
    EXPECT_EQ(q.time, 0);
    EXPECT_EQ(q.poll, 60);
    ASSERT_TRUE(queue(1, "b", 0, q, err.out()));
    EXPECT_EQ(q.pos, 2);
    EXPECT_EQ(q.time, 180); // at most the holder's control timeout
    EXPECT_EQ(q.poll, 60);

    EXPECT_FALSE(move(1, "b", {1, 10}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    EXPECT_EQ(err.message(), "channel 1 is controlled by user group “a”; user group “b” must "
                             "ask for control and wait for its turn");
    gint32 number = 0;
    EXPECT_FALSE(zelmar_create_preset_name(1, "b", 0, "x", &number, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    EXPECT_FALSE(zelmar_goto_home(0, 1, "b", 0, 0, nullptr, nullptr, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    EXPECT_TRUE(move(1, "a", {1, 10}, {}, {}, 0, err.out())) << err.message();
    presets(1, "b"); // listing is allowed

    // Leaving reports position 0. The next in line becomes the holder at once, which the look-up
    // by “b” confirms without a new request for control.
    ASSERT_TRUE(queue(1, "a", 1, q, err.out()));
    EXPECT_EQ(q.pos, 0);
    ASSERT_TRUE(queue(1, "b", 2, q, err.out()));
    EXPECT_EQ(q.pos, 1);
    EXPECT_TRUE(move(1, "b", {1, 20}, {}, {}, 0, err.out())) << err.message();
    EXPECT_FALSE(move(1, "a", {1, 20}, {}, {}, 0, err.out()));

    EXPECT_FALSE(queue(1, "a", 3, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
    EXPECT_FALSE(queue(1, "a", 4, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_INVALID));
    EXPECT_FALSE(queue(2, "a", 0, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_CHANNEL));
}

// Waiting groups queue by priority, and first come, first served among
// groups of the same priority.
TEST_F(Camera, GroupsOfEqualPriorityQueueInTheirOrder)
{
    start();
    // “d” arrives fourth with priority 5 and goes to place 2: ahead of “b” and “c”, but behind
    // “a”, since the holder is not displaced. “e” has the same priority and lines up behind “d” at
    // 3, which pushes “b” and “c” to 4 and 5, and “f” joins at 6.
    const struct {
        const char *name;
        gint32 priority;
        gint32 place; // when it asks
    } arrivals[] = {{"a", 0, 1}, {"b", 0, 2}, {"c", 0, 3}, {"d", 5, 2}, {"e", 5, 3}, {"f", 0, 6}};
    Err err;
    QueueState q;
    for (const auto &g : arrivals) {
        add_group(g.name, 60, 180, g.priority);
        ASSERT_TRUE(queue(1, g.name, 0, q, err.out())) << err.message();
        EXPECT_EQ(q.pos, g.place) << g.name;
    }
    const char *order[] = {"a", "d", "e", "b", "c", "f"};
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(queue(1, order[i], 2, q, err.out()));
        EXPECT_EQ(q.pos, i + 1) << order[i];
    }
    // Control passes on in that order.
    ASSERT_TRUE(queue(1, "a", 1, q, err.out()));
    ASSERT_TRUE(queue(1, "d", 1, q, err.out()));
    for (int i = 2; i < 6; i++) {
        ASSERT_TRUE(queue(1, order[i], 2, q, err.out()));
        // With “a” and “d” gone everyone has moved up by two: “e”, at index 2, holds the channel
        // at position 1, and “f”, at index 5, is at 4.
        EXPECT_EQ(q.pos, i - 1) << order[i];
    }
}

// Two ways to lose control are kept apart: first the groups poll and the control time runs out,
// then a holder without a control time limit stops polling.
TEST_F(Camera, TimeoutsHandControlOn)
{
    // Poll timeout 5 s and control timeout 10 s, at twenty times real time.
    start("[camera]\ntime_scale=20\n");
    add_group("a", 5, 10);
    add_group("b", 5, 10);
    add_group("vip", 5, 10, 5);
    Err err;
    QueueState q;
    ASSERT_TRUE(queue(1, "a", 0, q, err.out()));
    ASSERT_TRUE(queue(1, "b", 0, q, err.out()));
    ASSERT_TRUE(queue(1, "vip", 0, q, err.out()));
    EXPECT_EQ(q.pos, 2) << "a higher priority waits ahead of b";
    ASSERT_TRUE(queue(1, "b", 2, q, err.out()));
    // “vip” has slipped in between, so “b” waits for two turns. At most 10 seconds are left of the
    // first and a full 10 belong to the second, which puts the estimate above 10 and at no more
    // than 20.
    EXPECT_EQ(q.pos, 3);
    // At most what is left of a's control time and then all of vip's.
    EXPECT_GT(q.time, 10);
    EXPECT_LE(q.time, 20);
    EXPECT_LE(q.poll, 5);

    // Everyone keeps polling: after its control time the holder must go.
    const bool handed = eventually([&] {
        QueueState mine;
        // Five seconds at this scale are 250 ms of real time, so the polls are repeated inside the
        // wait to keep the poll timeout from ending a turn first. Their results are ignored,
        // because polling for “a” fails once it has been put out of the queue.
        for (const char *g : {"a", "b", "vip"})
            zelmar_queue(1, g, 0, 3, &mine.pos, &mine.time, &mine.poll, nullptr);
        return queue(1, "vip", 2, mine, nullptr) && mine.pos == 1;
    });
    EXPECT_TRUE(handed);
    EXPECT_FALSE(queue(1, "a", 3, q, err.out())) << "the former holder left the queue";

    // A holder without a control time limit that stops polling loses control
    // after its poll timeout.
    ASSERT_TRUE(queue(1, "b", 1, q, err.out()));
    ASSERT_TRUE(queue(1, "vip", 1, q, err.out()));
    // A control timeout of 0 sets no limit to the turn. The waiting group is told a time of -1, as
    // nobody can say when its turn will come.
    add_group("c", 5, 0);
    ASSERT_TRUE(queue(1, "c", 0, q, err.out()));
    ASSERT_TRUE(queue(1, "b", 0, q, err.out()));
    EXPECT_EQ(q.pos, 2);
    EXPECT_EQ(q.time, -1) << "the holder may keep control as long as it polls";
    EXPECT_TRUE(eventually([&] {
        QueueState mine;
        // “b” alone keeps polling here. The silence of “c” is what ends its turn, and its own poll
        // afterwards finds it no longer queued.
        zelmar_queue(1, "b", 0, 3, &mine.pos, &mine.time, &mine.poll, nullptr);
        return queue(1, "b", 2, mine, nullptr) && mine.pos == 1;
    }));
    EXPECT_FALSE(queue(1, "c", 3, q, err.out()));
}

// The two processes take turns through a pair of pipes: the child writes “y” or “n” after each
// stage, and the parent sends one byte to let it go on. Each side therefore checks the queue at a
// moment when the other is known to stand still.
TEST_F(Camera, TwoProcessesContendForControl)
{
    start();
    add_group("first");
    Err err;
    QueueState q;
    ASSERT_TRUE(queue(1, "first", 0, q, err.out()));
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The second application: waits, is refused, then gets its turn.
        zelmar_cleanup();
        char token = 0;
        gint32 id = -1;
        QueueState mine;
        bool ok = zelmar_init() && zelmar_add_user_group("second", 0, 60, 0, 180, &id, nullptr) &&
                  queue(1, "second", 0, mine, nullptr) && mine.pos == 2 &&
                  !move(1, "second", {1, 50}, {}, {}, 0, nullptr);
        // The write comes before the test of ok, so the parent gets its answer even after a failed
        // stage. The other way round, the short-circuit would skip the write and leave the parent
        // waiting in read().
        ok = write(to_parent[1], ok ? "y" : "n", 1) == 1 && ok;
        ok = read(to_child[0], &token, 1) == 1 && ok;
        ok = ok && queue(1, "second", 3, mine, nullptr) && mine.pos == 1 &&
             move(1, "second", {1, 50}, {}, {}, 100, nullptr);
        ok = write(to_parent[1], ok ? "y" : "n", 1) == 1 && ok;
        ok = read(to_child[0], &token, 1) == 1 && ok;
        _exit(ok ? 0 : 1);
    }
    char answer = 0;
    ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ASSERT_TRUE(queue(1, "first", 2, q, err.out()));
    EXPECT_EQ(q.pos, 1);
    ASSERT_TRUE(queue(1, "first", 1, q, err.out()));
    // Sent after “first” has left the queue, so the child's next poll must already find it at
    // position 1.
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ASSERT_TRUE(comes_to_rest());
    // The move was started by the child, and the parent sees it end at 50 through the shared
    // state.
    EXPECT_EQ(status().pan, 50.0f);
    EXPECT_FALSE(move(1, "first", {1, 0}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));

    // The second ends without removing its group: control is free again.
    ASSERT_EQ(write(to_child[1], "x", 1), 1);
    int code = -1;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    // “first” is not queued at this point, so the move shows that a channel nobody holds is open
    // to any registered group.
    EXPECT_TRUE(move(1, "first", {1, 0}, {}, {}, 0, err.out())) << err.message();
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
        close(fd);
}

// --- the state file ---------------------------------------------------------

TEST_F(Camera, CorruptStateIsReportedAndKept)
{
    start();
    add_group("app");
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    zelmar_cleanup();
    const std::string good = read_file(state_path());

    struct Case {
        const char *from, *to; // a change of the good file
        const char *why;
    };
    // The queue is kept as three lists of equal length. “queue=5;” alone is refused because the
    // other two are empty; with one entry in each the lengths agree, and the check moves on to the
    // group number, which no group has. The value 9223372036854775807 is the largest signed 64-bit
    // number and is refused for its range.
    const Case cases[] = {
        {"format=1", "format=2", "format 2 is not known"},
        {"pan_origin=0", "pan_origin=nan", "key “pan_origin”: “nan” is not a number"},
        {"pan_origin=0", "pan_origin=12abc", "“12abc” is not a number"},
        {"pan_mode=idle", "pan_mode=spinning", "unknown mode “spinning”"},
        {"channels=1", "channels=2", "the state is of a camera with 2 channels"},
        {"queue=\n", "queue=5;\n", "the queue lists differ in length"},
        {"queue=\nqueue_joined=\nqueue_polled=", "queue=5;\nqueue_joined=1;\nqueue_polled=1;",
         "group 5 is unknown or queued twice"},
        {"queue=\nqueue_joined=\nqueue_polled=",
         "queue=0;\nqueue_joined=1;\nqueue_polled=9223372036854775807;",
         "an entry is not a number in range"},
        {"[preset 1 1]", "[preset 1 0]", "no such channel or preset number"},
        {"name=door", "name=", "not a valid name"},
        {"[camera]", "[camera", "“[camera”"},
        {"users=1", "users=-1", "“-1” is not a whole number from 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = good;
        const auto at = bad.find(c.from);
        // If the written format changes and a piece is no longer found, the test stops here
        // instead of loading an undamaged file.
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, std::strlen(c.from), c.to);
        write_file(state_path(), bad);

        zelmar_cleanup();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zelmar_init());
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("the state file " + state_path() + " is corrupt"), std::string::npos)
            << printed;
        EXPECT_NE(printed.find(c.why), std::string::npos) << printed;

        Err err;
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        EXPECT_TRUE(err.is(ERROR_STATE));
        EXPECT_NE(err.message().find(state_path()), std::string::npos);
        EXPECT_EQ(read_file(state_path()), bad) << "never overwritten";
    }

    // Binary data and a folder in its place are refused as well.
    write_file(state_path(), std::string("[camera]\n\0\1", 11));
    zelmar_cleanup();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("binary data"), std::string::npos);
    // The file has to go before a folder can take its name. The same holds for the folder and the
    // FIFO after it.
    g_unlink(state_path().c_str());
    ASSERT_EQ(g_mkdir(state_path().c_str(), 0700), 0);
    zelmar_cleanup();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a regular file"),
              std::string::npos);
    g_rmdir(state_path().c_str());

    // A FIFO is refused at once rather than waited on, and no lock file is
    // made beside something that is not a state file.
    ASSERT_EQ(mkfifo(state_path().c_str(), 0600), 0);
    // The lock file from the earlier cases is removed first; otherwise its presence at the end
    // would say nothing about this start-up.
    g_unlink((state_path() + ".lock").c_str());
    zelmar_cleanup();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a regular file"),
              std::string::npos);
    EXPECT_FALSE(g_file_test((state_path() + ".lock").c_str(), G_FILE_TEST_EXISTS));
    g_unlink(state_path().c_str());
}

// The hash of the lock file's header and block: FNV-1a over 64-bit words,
// then over the bytes of a last, partial word.
guint64 fnv1a(const std::string &bytes)
{
    // The standard 64-bit start value and prime of FNV-1a, which is also the result for empty
    // input. The multiplication wraps around at 64 bits, as unsigned arithmetic does.
    guint64 h = G_GUINT64_CONSTANT(14695981039346656037);
    const guint64 prime = G_GUINT64_CONSTANT(1099511628211);
    size_t i = 0;
    // Takes whole words while at least 8 bytes are left: 72 bytes are nine words with no rest, and
    // 10 bytes are one word and two single bytes. Mixing by words gives other values than the
    // usual byte-by-byte form, so a stock FNV-1a routine cannot stand in for it.
    for (; i + 8 <= bytes.size(); i += 8) {
        guint64 word = 0;
        // Copied rather than cast, because the position in the string need not be aligned for a
        // 64-bit read. The word takes the machine's own byte order.
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * prime;
    }
    for (; i < bytes.size(); i++)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * prime;
    return h;
}

// A lock file whose block (as 64-bit words) has been edited, with the block
// right after the 80-byte header and both hashes made to match again.
std::string rehashed(const std::string &live,
                     const std::function<void(std::vector<guint64> &)> &edit)
{
    // The header's layout as used here: 8 bytes of format mark, then the block's offset at 8, its
    // length at 16 and its hash at 24, and at 72 the hash of the 72 bytes before it.
    guint64 offset = 0, length = 0;
    std::memcpy(&offset, live.data() + 8, 8);
    std::memcpy(&length, live.data() + 16, 8);
    // The block is treated as whole words, so its length has to be a multiple of 8; the copy below
    // uses the full length.
    std::vector<guint64> words(length / 8);
    std::memcpy(words.data(), live.data() + offset, length);
    edit(words);
    const std::string block(reinterpret_cast<const char *>(words.data()), words.size() * 8);
    // Keeps the format mark and the header bytes from 32 to 71 as they were. The block may have
    // grown or shrunk during the edit, which is why its size is taken afresh for the header.
    std::string out = live.substr(0, 80) + block;
    const guint64 header[] = {80, block.size(), fnv1a(block)};
    std::memcpy(out.data() + 8, header, sizeof header);
    // Computed last, as it covers the offset, length and block hash that were just written. With
    // both hashes right, a refused block is refused for its contents and not for a bad checksum.
    const guint64 hash = fnv1a(out.substr(0, 72));
    std::memcpy(out.data() + 72, &hash, 8);
    return out;
}

// Gives the bit pattern of a floating-point number, the form in which positions and speeds stand
// in the block's words. A conversion to an integer would store a different value.
guint64 bits(double v)
{
    guint64 out = 0;
    std::memcpy(&out, &v, 8);
    return out;
}

// Moves, queue requests and registrations go to the live copy in the lock
// file; presets replace the state file. A live copy that does not check out
// (a power cut, a torn write, values no state may hold) gives way to the
// state file.
TEST_F(Camera, MotionLivesInTheLockFileAndGivesWayToTheStateFile)
{
    start();
    add_group("app");
    Err err;
    const std::string lock = state_path() + ".lock";
    ASSERT_TRUE(move(1, "app", {1, 20}, {}, {}, 100, err.out())) << err.message();
    ASSERT_TRUE(comes_to_rest());
    EXPECT_FALSE(g_file_test(state_path().c_str(), G_FILE_TEST_EXISTS))
        << "neither a registration nor a move makes a state file";
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()));
    const std::string with_preset = read_file(state_path());
    EXPECT_NE(with_preset.find("name=door"), std::string::npos);
    ASSERT_TRUE(move(1, "app", {1, 40}, {}, {}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 40.0f);
    EXPECT_EQ(read_file(state_path()), with_preset);

    // The header's second and third words: where the current block is.
    const std::string live = read_file(lock);
    ASSERT_GE(live.size(), 24u);
    EXPECT_EQ(live.substr(0, 8), "ZSLIVE3\n");
    guint64 offset = 0, length = 0;
    std::memcpy(&offset, live.data() + 8, 8);
    std::memcpy(&length, live.data() + 16, 8);
    ASSERT_LE(offset + length, live.size());
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string flipped = live;
    // Flips one bit in the middle of the block and leaves both hashes alone, so the block's hash
    // no longer matches.
    flipped[offset + length / 2] ^= 1;
    // The block's words: the clock (2), the next group id, the group count,
    // then group "app": id, priority, poll and control timeouts around the
    // flags, users, the name's length, the name (one word), the holder
    // count and the holder (2); the channel count (word 15), then for
    // channel 1 seven words for each of pan, tilt and zoom (mode, origin,
    // since, target, velocity, owner pid and start), the grant time and the
    // queue's length (word 38).
    const Case cases[] = {
        {"an empty lock file", ""},
        {"a torn header", live.substr(0, 40)},
        {"a torn block", live.substr(0, offset + length - 10)},
        {"a changed block", flipped},
        {"a block of the version before", "ZSLIVE2\n" + live.substr(8)},
        {"another channel count", rehashed(live, [](auto &w) { w[15] = 2; })},
        {"an unknown mode", rehashed(live, [](auto &w) { w[16] = 7; })},
        {"a position that is no number", rehashed(live, [](auto &w) { w[17] = bits(NAN); })},
        {"a move to a target without speed",
         rehashed(live, [](auto &w) { w[16] = 1, w[20] = bits(0); })},
        {"a group without users", rehashed(live, [](auto &w) { w[9] = 0; })},
        {"a group name that is not text", rehashed(live, [](auto &w) { w[11] = 0xFFFF; })},
        {"more holders than users", rehashed(live, [](auto &w) { w[12] = 2; })},
        {"a queued group that does not exist",
         rehashed(live,
                  [](auto &w) {
                      // The queue's length goes from 0 to 1 and its entry of three words is put at
                      // the end, where the queue of the last channel lies. Word 38 follows from
                      // the layout: the three axes take words 16 to 36 and the grant time takes
                      // 37.
                      w[38] = 1, w.insert(w.end(), {99, 1, 1});
                  })},
        {"a word too many", rehashed(live, [](auto &w) { w.push_back(0); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(lock, c.bytes);
        zelmar_cleanup();
        ASSERT_TRUE(zelmar_init());
        // Neither the 40 of the live copy nor the value put into the damaged block may appear.
        // Falling back costs the motion since the last preset change, but not the preset.
        EXPECT_EQ(status().pan, 20.0f) << "where the camera stood at the last preset change";
        EXPECT_EQ(presets(1, "app").entries.size(), 1u);
        EXPECT_EQ(read_file(state_path()), with_preset);
    }

    // A block remade as above is taken when it holds a valid state.
    write_file(lock, rehashed(live, [](auto &w) { w[16] = 0, w[17] = bits(30); }));
    // The edited block says idle at 30, a position that neither the state file nor the earlier
    // live copy holds. Reading 30 proves that the refusals above were due to the edits and not to
    // the way the blocks are rebuilt.
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(status().pan, 30.0f);

    // A state file replaced or removed by anyone wins over the live copy
    // that followed the one before.
    write_file(lock, live);
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(status().pan, 40.0f);
    // The text is the same as before, so it is the replacement of the file and not a difference in
    // its contents that makes the live copy give way. The next status notices this without a new
    // zelmar_init().
    write_file(state_path(), with_preset);
    EXPECT_EQ(status().pan, 20.0f);
    // The live copy with pan 40 is back in place, but the state file it followed is then removed.
    // The camera starts afresh at 0 instead of carrying on from the lock file.
    write_file(lock, live);
    g_unlink(state_path().c_str());
    EXPECT_EQ(status().pan, 0.0f);
    ZelmarPreset **array = nullptr;
    guint16 count = 0;
    EXPECT_FALSE(zelmar_query_presets(1, "app", 0, 0, &array, &count, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << "a fresh camera: no groups";
}

// A block of a version this camera does not know is another camera's: every
// call fails, naming both versions, and the lock file is left as it is.
TEST_F(Camera, LiveBlockOfAnUnknownVersionIsRefused)
{
    start();
    add_group("app");
    zelmar_cleanup();
    const std::string lock = state_path() + ".lock";
    // Only the version digit changes and the rest of the file stays intact. Compare the block
    // marked as version 2 in the test above, which quietly gives way to the state file: an unknown
    // version is refused instead.
    const std::string later = "ZSLIVE7\n" + read_file(lock).substr(8);
    write_file(lock, later);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("the lock file " + lock +
                           " holds the camera's live state in version 7, "
                           "and this virtual camera knows version 3"),
              std::string::npos)
        << printed;
    Err err;
    gint32 id = 0;
    EXPECT_FALSE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()));
    EXPECT_TRUE(err.is(ERROR_STATE));
    EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
    EXPECT_EQ(read_file(lock), later);
}

// An application killed with SIGKILL leaves nothing behind past the next
// call: its registrations, its place in the queue and the continuous motion
// it began go. A process that removed its registration before it ended
// leaves its continuous motion running, as a one-shot command does.
TEST_F(Camera, KilledApplicationIsCleanedUpAtTheNextCall)
{
    start("[camera]\ntime_scale=1\n");
    add_group("app");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        zelmar_cleanup();
        gint32 id = -1;
        QueueState q;
        // The victim's control timeout is 0, so no time limit ends its turn. It also registers
        // “app”, which the parent has registered too; that gives the group two users and lets the
        // count be checked after the kill.
        const bool ok = zelmar_init() &&
                        zelmar_add_user_group("victim", 0, 0, 0, 0, &id, nullptr) &&
                        zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr) &&
                        queue(1, "victim", 0, q, nullptr) && q.pos == 1 &&
                        move(1, "victim", {3, 10}, {}, {}, 0, nullptr);
        // Reports once its setup is done and then sleeps until the signal, so it is killed with
        // its registrations, its place in the queue and its motion all in effect.
        if (write(ready[1], ok ? "y" : "n", 1) == 1)
            pause();
        _exit(1);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    Err err;
    EXPECT_TRUE(moving());
    EXPECT_FALSE(move(1, "app", {1, 5}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    kill(child, SIGKILL);
    int code = -1;
    // Until it is waited for, a killed child remains as a zombie whose process id still exists.
    // Collecting it first means the next call finds the process really gone.
    ASSERT_EQ(waitpid(child, &code, 0), child);
    close(ready[0]);
    close(ready[1]);

    EXPECT_FALSE(moving()) << "its continuous motion stopped";
    QueueState q;
    EXPECT_FALSE(queue(1, "victim", 2, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << err.message();
    EXPECT_TRUE(move(1, "app", {1, 5}, {}, {}, 0, err.out())) << err.message();
    const std::string text = read_file(state_path());
    EXPECT_EQ(text.find("name=victim"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::to_string(child) + ":"), std::string::npos) << text;
    // "app" counts this process's registration alone now.
    gint32 id = add_group("app");
    // The line above registers “app” once more, so this process now holds two registrations.
    // Exactly two removals may succeed; a third success would mean that the dead process was still
    // being counted.
    ASSERT_TRUE(zelmar_remove_user_group(id, err.out()));
    ASSERT_TRUE(zelmar_remove_user_group(id, err.out()));
    EXPECT_FALSE(zelmar_remove_user_group(id, err.out()));

    // A continuous motion outlives a process that ended cleanly.
    const int clean = in_child([&] {
        zelmar_cleanup();
        gint32 own = -1;
        ASSERT_TRUE(zelmar_init() && zelmar_add_user_group("cmd", 0, 60, 0, 180, &own, nullptr));
        ASSERT_TRUE(move(1, "cmd", {3, -10}, {}, {}, 0, nullptr));
        // Removing the registration before exit is what separates this process from the killed
        // one: its motion no longer belongs to a vanished user and keeps running.
        ASSERT_TRUE(zelmar_remove_user_group(own, nullptr));
    });
    EXPECT_TRUE(exited(clean));
    EXPECT_TRUE(moving());
}

// A state file from before holders were kept still loads, and its groups
// still count their users.
TEST_F(Camera, StateWithoutHoldersStillLoads)
{
    start();
    const gint32 id = add_group("app");
    EXPECT_EQ(add_group("app"), id);
    // A preset change writes the groups of the moment into the state file;
    // without the lock file, they are read from there.
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    zelmar_cleanup();
    std::string old = read_file(state_path());
    const auto at = old.find("holders=");
    ASSERT_NE(at, std::string::npos);
    // Cuts the whole line, from the key up to and including the line break. Leaving the break
    // would leave an empty line, and not a file in which the key never stood.
    old.erase(at, old.find('\n', at) + 1 - at);
    write_file(state_path(), old);
    // Without this the live copy, which does hold the holders, could be used and the edited text
    // would go unread.
    g_unlink((state_path() + ".lock").c_str());
    ASSERT_TRUE(zelmar_init());
    Err err;
    EXPECT_TRUE(move(1, "app", {1, 1}, {}, {}, 0, err.out())) << err.message();
    EXPECT_TRUE(zelmar_remove_user_group(id, err.out()));
    EXPECT_TRUE(zelmar_remove_user_group(id, err.out()));
    EXPECT_FALSE(zelmar_remove_user_group(id, err.out()));
}

// A change the folder refuses names the folder and the reason.
void expect_refused_write(const Err &err, const std::string &dir)
{
    EXPECT_TRUE(err.is(ERROR_STATE)) << err.message();
    const std::string m = err.message();
    EXPECT_NE(m.find("folder " + dir + ": "), std::string::npos) << m;
    // A read-only mount refuses with EROFS and missing permission with EACCES, so either reason is
    // accepted. Checking for a suffix makes sure that the message ends with it.
    EXPECT_TRUE(g_str_has_suffix(m.c_str(), g_strerror(EROFS)) ||
                g_str_has_suffix(m.c_str(), g_strerror(EACCES)))
        << m;
}

// In a read-only folder, queries answer and every change fails naming the
// folder. A registration there is the process's own, so that an
// application's start-up and its queries on behalf of its group still work.
TEST_F(Camera, ReadOnlyFolderKeepsReadsAndRefusesChanges)
{
    start();
    add_group("app");
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    const std::string good = read_file(state_path());
    const std::string lock = state_path() + ".lock";

    // The round with the lock file has to come first, since the second one deletes it. Both must
    // behave alike, although without a lock file the camera has to be read from the state file's
    // text.
    for (const bool with_lock : {true, false}) {
        SCOPED_TRACE(with_lock ? "with its lock file" : "without a lock file");
        if (!with_lock)
            g_unlink(lock.c_str());
        // The body runs in a child, and its exit status has two uses: one value reports that the
        // folder could not be made read-only, and otherwise it tells whether the checks inside
        // held.
        const int code = in_child([&] {
            if (!make_read_only(dir_))
                _exit(SKIPPED);
            zelmar_cleanup();
            EXPECT_TRUE(zelmar_init());
            gint32 id = -1;
            Err err;
            ASSERT_TRUE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()))
                << err.message();
            EXPECT_EQ(presets(1, "other").entries.size(), 1u);
            EXPECT_EQ(presets(1, "app").entries.size(), 1u);
            EXPECT_EQ(status().pan, 0.0f);
            QueueState q;
            // “other” is known to this process alone, and the look-up still finds the group.
            // Position 0 says that it is registered but not queued.
            EXPECT_TRUE(queue(1, "other", 2, q, err.out())) << err.message();
            EXPECT_EQ(q.pos, 0);
            // “app” comes from the files and “other” from this process's own registration. A
            // change has to be stored for both, so both get the folder's error and not one about
            // an unknown group.
            for (const char *group : {"app", "other"}) {
                EXPECT_FALSE(move(1, group, {1, 10}, {}, {}, 0, err.out()));
                expect_refused_write(err, dir_);
            }
            EXPECT_FALSE(zelmar_create_preset_name(1, "other", 0, "gate", &number, err.out()));
            expect_refused_write(err, dir_);
            EXPECT_FALSE(queue(1, "other", 0, q, err.out()));
            expect_refused_write(err, dir_);
            EXPECT_TRUE(zelmar_remove_user_group(id, err.out())) << err.message();
            EXPECT_FALSE(queue(1, "other", 2, q, err.out()));
            EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << err.message();
        });
        if (exited(code, SKIPPED))
            GTEST_SKIP() << "cannot make a read-only folder here";
        EXPECT_TRUE(exited(code));
        EXPECT_EQ(read_file(state_path()), good);
        // The lock file is neither removed in the first round nor created in the second.
        EXPECT_EQ(g_file_test(lock.c_str(), G_FILE_TEST_EXISTS), with_lock);
        EXPECT_TRUE(hidden_files(dir_).empty());
    }

    // Without a state file it is a fresh camera.
    g_unlink(state_path().c_str());
    const int code = in_child([&] {
        if (!make_read_only(dir_))
            _exit(SKIPPED);
        zelmar_cleanup();
        EXPECT_TRUE(zelmar_init());
        EXPECT_FALSE(moving());
        Err err;
        gint32 id = -1;
        EXPECT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, err.out())) << err.message();
        EXPECT_TRUE(presets(1, "app").entries.empty());
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        expect_refused_write(err, dir_);
    });
    // No skip is needed here: where the folder cannot be made read-only, the loop above has
    // already ended the test.
    EXPECT_TRUE(exited(code));
    EXPECT_FALSE(g_file_test(state_path().c_str(), G_FILE_TEST_EXISTS));
}

// A full disk, simulated with the file size limit and SIGXFSZ ignored, so
// that write() fails (EFBIG) where a full disk fails it with ENOSPC.
TEST_F(Camera, FullDiskLeavesTheStateFileAsItWas)
{
    start();
    add_group("app");
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    const std::string good = read_file(state_path());

    const int code = in_child([&] {
        // By default this signal ends the process before write() can return an error. Ignoring it
        // lets the library see the failure and clean up; the next test leaves the default in place
        // for the opposite case.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {64, 64};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        Err err;
        EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()));
        EXPECT_TRUE(err.is(ERROR_STATE));
        EXPECT_EQ(err.message(), "cannot write the state file " + state_path() + " in the folder " +
                                     dir_ + ": " + g_strerror(EFBIG));
        // A move goes to the lock file and not to the state file, and must report the same kind of
        // error when it cannot be stored. The query after it shows that reading goes on working.
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        EXPECT_TRUE(err.is(ERROR_STATE));
        EXPECT_EQ(presets(1, "app").entries.size(), 1u);
    });
    EXPECT_TRUE(exited(code));
    EXPECT_EQ(read_file(state_path()), good);
    // A write that fails, unlike one that is killed, removes its own temporary file.
    EXPECT_TRUE(hidden_files(dir_).empty());
}

TEST_F(Camera, LaterWriterRemovesWhatAKilledWriterLeft)
{
    start();
    add_group("app");
    const std::string good = read_file(state_path());

    // The file size limit kills the writer in the middle of its temporary file.
    const int code = in_child([&] {
        const struct rlimit none = {0, 0}, small = {64, 64};
        // The default action of SIGXFSZ may also write a core dump. Setting that limit to 0 keeps
        // such a file from appearing among those the test looks at.
        setrlimit(RLIMIT_CORE, &none);
        setrlimit(RLIMIT_FSIZE, &small);
        gint32 number = 0;
        zelmar_create_preset_name(1, "app", 0, "gate", &number, nullptr);
    });
    // Makes sure that the child died of the size limit. A child that had merely failed could have
    // tidied up after itself, and the check of the leftover file would mean nothing.
    ASSERT_TRUE(WIFSIGNALED(code) && WTERMSIG(code) == SIGXFSZ) << code;
    EXPECT_EQ(hidden_files(dir_).size(), 1u);
    EXPECT_EQ(read_file(state_path()), good);

    gint32 number = 0;
    Err err;
    EXPECT_TRUE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()))
        << err.message();
    // The successful write has replaced the state file and also cleared away the temporary file of
    // the dead process, which had no chance to do so.
    EXPECT_TRUE(hidden_files(dir_).empty());
    EXPECT_EQ(presets(1, "app").entries.size(), 1u);
}

// --- watching and breaking --------------------------------------------------

TEST_F(Camera, TraceHasOneLinePerCall)
{
    // Set before start(), so that the zelmar_init() call is part of the trace as well.
    g_setenv("ZELMAR_SIM_TRACE", path("trace.log").c_str(), TRUE);
    start();
    gint32 id = add_group("app");
    Err err;
    move(1, "app", {1, 90}, {}, {3, -50}, 50, err.out(), 7);
    // A failing call is wanted too: its line has to end in FALSE and the error message, and the
    // calls after it must go on being traced.
    move(1, "nobody", {2, 1}, {}, {}, 0, err.out());
    gint32 number = 0;
    zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr);
    zelmar_remove_user_group(id, nullptr);
    zelmar_cleanup();

    const std::string trace = read_file(path("trace.log"));
    gchar **lines = g_strsplit(trace.c_str(), "\n", -1);
    ASSERT_EQ(g_strv_length(lines), 8u) << trace; // seven calls and the end of the last line
    const char *expected[] = {
        "zelmar_init() -> TRUE; 1 channel(s) from ",
        "zelmar_add_user_group(name=\"app\", priority=0, poll_timeout=60, flags=0, "
        "control_timeout=180) -> TRUE group_id=0",
        "zelmar_move_ptz_ext(invoke=0, channel=1, group=\"app\", pan=abs 90, tilt=-, "
        "zoom=cont -50, speed=50, cont_arg=7) -> TRUE",
        "zelmar_move_ptz_ext(invoke=0, channel=1, group=\"nobody\", pan=rel 1, tilt=-, zoom=-, "
        "speed=0, cont_arg=0) -> FALSE: there is no user group named “nobody”",
        "zelmar_create_preset_name(channel=1, group=\"app\", reserved=0, name=\"door\") -> TRUE "
        "number=1",
        "zelmar_remove_user_group(group_id=0) -> TRUE",
        "zelmar_cleanup() -> TRUE",
    };
    // Every line begins with “zelmar[” and a part that varies, so the fixed text is searched for
    // inside the line. The entry for zelmar_init() stops before the configuration's source for the
    // same reason.
    for (int i = 0; i < 7; i++) {
        EXPECT_TRUE(g_str_has_prefix(lines[i], "zelmar[")) << lines[i];
        EXPECT_NE(std::strstr(lines[i], expected[i]), nullptr) << lines[i];
    }
    g_strfreev(lines);
}

TEST_F(Camera, FailuresOnRequest)
{
    // Read as two rules separated by a comma. The comma after “busy” has a backslash before it and
    // so belongs to the message “busy, try later”; “queue” has no message and makes that call fail
    // without setting an error. Names work with and without the zelmar_ prefix.
    g_setenv("ZELMAR_SIM_FAIL", "zelmar_goto_home=busy\\, try later, queue", TRUE);
    start();
    add_group("app");
    Err err;
    EXPECT_FALSE(zelmar_goto_home(0, 1, "app", 0, 0, nullptr, nullptr, err.out()));
    EXPECT_TRUE(err.is(ERROR_INJECTED));
    EXPECT_EQ(err.message(), "busy, try later");
    QueueState q;
    EXPECT_FALSE(queue(1, "app", 0, q, err.out()));
    EXPECT_EQ(err.e, nullptr) << "a failure without an error";
    EXPECT_EQ(q.pos, -9) << "nothing written";
    EXPECT_TRUE(move(1, "app", {1, 10}, {}, {}, 0, err.out())) << "other calls work";

    zelmar_cleanup();
    // A rule for everything with the message “down”, and a named one without a message. The status
    // call below must take the second, which shows in its missing error.
    g_setenv("ZELMAR_SIM_FAIL", "*=down,get_ptz_status", TRUE);
    ASSERT_TRUE(zelmar_init()) << "init fails only when named";
    // The channel count still answers, so the general rule leaves it alone as well; making it fail
    // takes its own name, as in the last part.
    EXPECT_EQ(zelmar_get_num_video_channels(), 1);
    gint32 id = 5;
    EXPECT_FALSE(zelmar_add_user_group("x", 0, 60, 0, 180, &id, err.out()));
    // Unlike the queue values above, the group id is overwritten by a requested failure: the 5 it
    // started with becomes -1, the same as in a real failure.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(err.message(), "down");
    ZelmarPtzStatus *s = nullptr;
    EXPECT_FALSE(zelmar_get_ptz_status(1, &s, err.out()));
    EXPECT_EQ(err.e, nullptr) << "the named rule wins over *";

    zelmar_cleanup();
    g_setenv("ZELMAR_SIM_FAIL", "init,get_num_video_channels", TRUE);
    EXPECT_FALSE(zelmar_init());
    EXPECT_EQ(zelmar_get_num_video_channels(), 0);
}

} // namespace
