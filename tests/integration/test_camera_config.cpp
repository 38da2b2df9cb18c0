// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's configuration: the built-in default, channels of
// their own, and the errors of a bad file or setting.
#include "camera_fixture.h"

namespace
{

using namespace camera_fixture;

// zelmar_init() runs here with no configure() or start() before it, so the expected numbers below
// are the built-in defaults. A change to those defaults has to be repeated in this test.
TEST_F(Camera, BuiltInDefaultNeedsNoEnvironment)
{
    // Without ZELMAR_SIM_STATE the state path is derived from XDG_STATE_HOME. Both variables must
    // be in place before zelmar_init(), and the second points into the test's own folder, which
    // keeps the user's real state out of the test.
    g_unsetenv("ZELMAR_SIM_STATE");
    g_setenv("XDG_STATE_HOME", path("xdg").c_str(), TRUE);
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(zelmar_get_num_video_channels(), 1);

    ZelmarPtzCapabilities *caps = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_driver_capabilities(1, &caps, nullptr));
    // 0x3FF is ten bits set. It includes 0x200, the bit that widens the zoom range, which is why
    // max_zoom below is 19999 and not 9999.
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
    // The aspect ratio applies to the tangents of the half angles, not to the angles. With
    // tan(31°) = 0.601, times 9/16 = 0.338, the half angle is about 18.67 degrees and v about
    // 37.35. Scaling the angle itself would give 34.9 and fail.
    const double v = 2 * std::atan(std::tan(31.0 * G_PI / 180) * 9 / 16) * 180 / G_PI;
    EXPECT_NEAR(s.v_fov, v, 1e-4);

    // The state goes under $XDG_STATE_HOME once something changes.
    EXPECT_GE(add_group("app"), 0);
    // Adding a group is enough to create the lock file. The state file is looked for further down,
    // after a preset change, because groups alone stay in the live copy.
    EXPECT_TRUE(g_file_test(path("xdg/zelmar-sim/camera.state.lock").c_str(), G_FILE_TEST_EXISTS));
    struct stat folder {
    };
    ASSERT_EQ(stat(path("xdg/zelmar-sim").c_str(), &folder), 0);
    // The mask 0777 drops the file type bits of st_mode, which would otherwise make the comparison
    // fail for a folder.
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the folder is the user's alone";
    gint32 number = 0;
    // Creating a preset is the step that writes camera.state itself.
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    EXPECT_TRUE(g_file_test(path("xdg/zelmar-sim/camera.state").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(Camera, ChannelsOfTheirOwn)
{
    // There is no channels key, so the count follows from the highest channel group: groups 2 and
    // 3 give three channels, although channel 1 has no group. 0x1FF is the full mask 0x3FF without
    // 0x200.
    start("[camera]\ntime_scale=10\n"
          "[channel 2]\nptz=false\n"
          "[channel 3]\ncapabilities=0x1FF\npan_min=-170\npan_max=170\ntilt_min=-45\n"
          "tilt_max=45\nmax_pan_speed=30\nhome_pan=15\n");
    EXPECT_EQ(zelmar_get_num_video_channels(), 3);

    // Without PTZ the probe fails, also with no error slot, and so does all else.
    ZelmarPtzCapabilities *caps = nullptr;
    EXPECT_FALSE(zelmar_get_ptz_driver_capabilities(2, &caps, nullptr));
    // A failed probe leaves the pointer null, so there is nothing to free and caps can be used
    // again for channel 3.
    EXPECT_EQ(caps, nullptr);
    Err err;
    ZelmarPtzStatus *s = nullptr;
    EXPECT_FALSE(zelmar_get_ptz_status(2, &s, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_PTZ)) << err.message();
    EXPECT_EQ(err.message(), "video channel 2 has no PTZ");
    EXPECT_EQ(s, nullptr);
    // The group is registered first so that an unknown group cannot be the reason the move is
    // refused.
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
    // No move has been made on channel 3, so it still rests at its configured home_pan.
    EXPECT_EQ(status(3).pan, 15.0f);

    EXPECT_FALSE(zelmar_get_ptz_status(4, &s, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_CHANNEL));
    EXPECT_EQ(err.message(), "there is no video channel 4 (the camera has 3)");
}

TEST_F(Camera, BadConfigurationNamesFileLineAndKey)
{
    struct Case {
        const char *text;
        // This is searched for as a substring, so a row may stop in the middle of the message. It
        // has to begin with the line number, because it is joined directly to the file name and a
        // colon.
        const char *expected; // after "<file>:"
    };
    // An empty range is blamed on a key the file sets. With pan_min=10 and pan_max=-10 that is the
    // later line, 3. With tilt_min=30 alone it is tilt_min, since the upper end 20 is a default.
    // That row's home_tilt=0 is below the range too, but the range is reported first.
    const Case cases[] = {
        {"[camera]\ntime_scale=10\n[channel 1]\npan_min=left\n",
         "4: key “pan_min” in group “channel 1”: “left” is not a whole number"},
        {"[channel 1]\n\n# a comment\ntilt_max=400\n",
         "4: key “tilt_max” in group “channel 1”: 400 is outside -180 to 180"},
        {"[channel 1]\npan_min=10\npan_max=-10\n",
         "3: key “pan_max” in group “channel 1”: the range 10 to -10 is empty"},
        {"[channel 1]\ntilt_min=30\nhome_tilt=0\n",
         "2: key “tilt_min” in group “channel 1”: the range 30 to 20 is empty"},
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
        // Nothing is taken silently in place of something else.
        {"[camera]\nchannels[de]=2\n",
         "2: key “channels[de]” in group “camera” is localised; the camera reads no localised"},
        {"[camera]\nchannels=2\ntime_scale=3\nchannels=1\n",
         "4: key “channels” in group “camera” is given again (first on line 2)"},
        {"[channel 1]\nptz=true\n[camera]\n[channel 1]\n",
         "4: group “channel 1” is given again (first on line 1)"},
        // Numbers in plain decimal; hexadecimal only for the capability mask.
        {"[camera]\nchannels=0x2\n",
         "2: key “channels” in group “camera”: “0x2” is not a whole number in plain decimal"},
        {"[channel 1]\npan_min=+5\n", "2: key “pan_min” in group “channel 1”: “+5” is not"},
        {"[camera]\ntime_scale=1e1\n",
         "2: key “time_scale” in group “camera”: “1e1” is not a number in plain decimal"},
        {"[channel 1]\nmax_pan_speed=0x10\n",
         "2: key “max_pan_speed” in group “channel 1”: “0x10”"},
        {"[channel 1]\nhome_pan=.5\n", "2: key “home_pan” in group “channel 1”: “.5”"},
        {"[channel 1]\naspect_ratio=1e1:1\n", "2: key “aspect_ratio” in group “channel 1”"},
        {"[channel 1]\ncapabilities=-0x1\n", "2: key “capabilities” in group “channel 1”: “-0x1”"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Cleanup ends the previous row's session, so that the next init reads the newly written
        // file.
        zelmar_cleanup();
        // configure() is used instead of start() because init is expected to fail here.
        configure(c.text);
        const std::string printed = init_refused();
        const std::string where = path("camera.conf") + ":" + c.expected;
        EXPECT_NE(printed.find(where), std::string::npos) << printed;

        // Every call fails with the same message; nothing is written.
        EXPECT_EQ(zelmar_get_num_video_channels(), 0);
        Err err;
        // The value 7 is neither a failure value nor the first group number, so finding -1
        // afterwards proves that the failed call wrote to it.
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
    // These values depend on each other: home_pan=360 needs pan_max=360, and zoom_max=19999 needs
    // the 0x200 bit in the mask. The two fields of view are equal, which is allowed, as tele must
    // merely not be wider than wide.
    const std::string top = "[camera]\nchannels=64\ntime_scale=1000000\nlock_timeout=3600\n"
                            "[channel 1]\ncapabilities=0x3FF\npan_min=-360\npan_max=360\n"
                            "tilt_min=-180\ntilt_max=180\nzoom_min=0\nzoom_max=19999\n"
                            "max_pan_speed=10000\nmax_tilt_speed=10000\nmax_zoom_speed=1000000\n"
                            "default_speed=100\nhome_pan=360\nhome_tilt=180\nhome_zoom=19999\n"
                            "h_fov_wide=179\nh_fov_tele=179\naspect_ratio=10\nmax_presets=1000\n";
    // The environment overrides have upper bounds of their own. They are set before start() so
    // that init sees them at their maximum.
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
    // Group numbers start at 0, so zero is a valid result and failure is told by -1.
    EXPECT_EQ(add_group("app"), 0);

    // Each pair holds a setting exactly as it is spelled in top, and its replacement. If top is
    // reworded, the first half must follow: a text that is not found makes std::string::replace
    // throw std::out_of_range.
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
        // One setting changes and the others stay at their accepted maximum, so the refusal can be
        // put down to that setting.
        text.replace(text.find(change[0]), std::strlen(change[0]), change[1]);
        zelmar_cleanup();
        configure(text);
        const std::string printed = init_refused();
        EXPECT_NE(printed.find(path("camera.conf") + ":"), std::string::npos) << printed;
    }
    for (const char *setting : {"ZELMAR_SIM_TIME_SCALE=1000001", "ZELMAR_SIM_LOCK_TIMEOUT=3601"}) {
        SCOPED_TRACE(setting);
        // The part before '=' is the variable's name and the part after it the value. For the
        // second string the pointer difference is 23, the length of ZELMAR_SIM_LOCK_TIMEOUT.
        const std::string name(setting, std::strchr(setting, '=') - setting);
        zelmar_cleanup();
        configure(top);
        g_setenv(name.c_str(), std::strchr(setting, '=') + 1, TRUE);
        // A bad override is reported under the variable's name, not under a file and line.
        EXPECT_NE(init_refused().find(name + ": "), std::string::npos);
        // Unsetting it keeps the first variable's bad value from causing the refusal in the second
        // pass.
        g_unsetenv(name.c_str());
    }
}

// The documented minimum of every setting is accepted (a ratio as W:H, a
// mask in decimal or 0X hexadecimal), and one step below it is not.
TEST_F(Camera, EverySettingTakesItsDocumentedMinimum)
{
    // Equal ends such as pan_min=pan_max=-360 form a valid range of one point. A range counts as
    // empty when its lower end is above its upper end.
    const std::string bottom = "[camera]\nchannels=1\ntime_scale=0.000001\nlock_timeout=0\n"
                               "[channel 1]\ncapabilities=0\npan_min=-360\npan_max=-360\n"
                               "tilt_min=-180\ntilt_max=-180\nzoom_min=0\nzoom_max=0\n"
                               "max_pan_speed=0.001\nmax_tilt_speed=0.001\nmax_zoom_speed=0.001\n"
                               "default_speed=0.001\nhome_pan=-360\nhome_tilt=-180\nhome_zoom=0\n"
                               "h_fov_wide=0.5\nh_fov_tele=0.5\naspect_ratio=1:10\nmax_presets=0\n";
    start(bottom);
    ZelmarPtzCapabilities *caps = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_driver_capabilities(1, &caps, nullptr));
    // A mask of 0 still lets the probe succeed, unlike ptz=false, which makes it fail.
    EXPECT_EQ(caps->mask, 0u);
    g_free(caps);
    ZelmarPtzLimits *limits = nullptr;
    ASSERT_TRUE(zelmar_get_ptz_limits(1, &limits, nullptr));
    EXPECT_EQ(limits->min_tilt, -180);
    EXPECT_EQ(limits->max_zoom, 0);
    g_free(limits);
    const ZelmarPtzStatus s = status();
    EXPECT_EQ(s.pan, -360.0f);
    // Dividing the angles gives the aspect ratio here because tangents are almost linear at such
    // small angles: 0.5 over about 4.997 degrees is 0.1001. At 62 degrees and 16:9 the same
    // division would give 1.66, not 1.78.
    EXPECT_NEAR(s.h_fov / s.v_fov, 0.1, 1e-3) << "a picture ten times as high as wide";
    add_group("app");
    gint32 number = 0;
    Err err;
    EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()));
    EXPECT_EQ(err.message(), "video channel 1 has no room for another preset (max_presets is 0)");

    // The third text is the expected part of the message. Where a bound reads "above 0", zero
    // itself is refused. zoom_min stops at 9999 because the mask 0 lacks 0x200. tilt_min=181 also
    // lies above tilt_max=-180, yet the message shows that a value's own bounds are checked before
    // the range.
    const char *below[][3] = {
        {"channels=1", "channels=0", "0 is outside 1 to 64"},
        {"time_scale=0.000001", "time_scale=0", "0 is outside above 0 to"},
        {"lock_timeout=0", "lock_timeout=-0.5", "-0.5 is outside 0 to 3600"},
        {"capabilities=0", "capabilities=-1", "-1 is outside 0 to 1023"},
        {"pan_min=-360", "pan_min=-361", "-361 is outside -360 to 360"},
        {"tilt_min=-180", "tilt_min=-181", "-181 is outside -180 to 180"},
        {"tilt_max=-180", "tilt_max=181", "181 is outside -180 to 180"},
        {"tilt_min=-180", "tilt_min=181", "181 is outside -180 to 180"},
        {"zoom_min=0", "zoom_min=-1", "-1 is outside 0 to 9999"},
        {"max_pan_speed=0.001", "max_pan_speed=0", "0 is outside above 0 to 10000"},
        {"default_speed=0.001", "default_speed=0", "0 is outside above 0 to 100"},
        {"h_fov_tele=0.5", "h_fov_tele=0", "0 is outside above 0 to 179"},
        {"aspect_ratio=1:10", "aspect_ratio=1:11", "“1:11” is not an aspect ratio"},
        {"max_presets=0", "max_presets=-1", "-1 is outside 0 to 1000"},
    };
    for (const auto &change : below) {
        SCOPED_TRACE(change[1]);
        std::string text = bottom;
        text.replace(text.find(change[0]), std::strlen(change[0]), change[1]);
        zelmar_cleanup();
        configure(text);
        const std::string printed = init_refused();
        EXPECT_NE(printed.find(change[2]), std::string::npos) << printed;
    }

    // A mask in decimal or with an upper-case 0X; "0x" alone is no number.
    for (const char *mask : {"capabilities=511", "capabilities=0X1fF"}) {
        SCOPED_TRACE(mask);
        zelmar_cleanup();
        configure(std::string("[channel 1]\n") + mask + "\n");
        ASSERT_TRUE(zelmar_init());
        ASSERT_TRUE(zelmar_get_ptz_driver_capabilities(1, &caps, nullptr));
        // 511 and 0X1fF are the same mask, so both spellings must read back as 0x1FF.
        EXPECT_EQ(caps->mask, 0x1FFu);
        g_free(caps);
    }
    zelmar_cleanup();
    configure("[channel 1]\ncapabilities=0x\n");
    EXPECT_NE(init_refused().find("“0x” is not a whole number"), std::string::npos);
}

TEST_F(Camera, MissingConfigurationAndBadSettings)
{
    // A configuration file that is named but missing is an error; the built-in default does not
    // step in for it.
    g_setenv("ZELMAR_SIM_CONFIG", path("nowhere.conf").c_str(), TRUE);
    EXPECT_NE(init_refused().find("cannot read the camera configuration " + path("nowhere.conf")),
              std::string::npos);

    // A NUL byte makes it no key file.
    zelmar_cleanup();
    // The length is given because a string built from the literal alone would end at the NUL,
    // after 19 bytes. The 21 bytes are 9 for the first line, 10 for the key and value, the NUL and
    // the newline.
    write_file(path("binary.conf"), std::string("[camera]\nchannels=1\0\n", 21));
    g_setenv("ZELMAR_SIM_CONFIG", path("binary.conf").c_str(), TRUE);
    EXPECT_NE(init_refused().find(path("binary.conf") + ": not a key file (it holds binary data)"),
              std::string::npos);
    EXPECT_EQ(zelmar_get_num_video_channels(), 0);

    zelmar_cleanup();
    // With no file named, the built-in configuration applies, so the refusal below comes from the
    // environment variable.
    g_unsetenv("ZELMAR_SIM_CONFIG");
    g_setenv("ZELMAR_SIM_TIME_SCALE", "fast", TRUE);
    EXPECT_NE(init_refused().find("ZELMAR_SIM_TIME_SCALE: “fast”"), std::string::npos);

    // The overrides take plain decimal numbers too.
    for (const char *value : {"0x1", " 1", "1 ", "1e0", "+1", "inf"}) {
        SCOPED_TRACE(value);
        zelmar_cleanup();
        // A valid time scale replaces the bad one left by the step before, so that the lock
        // timeout is the one at fault.
        g_setenv("ZELMAR_SIM_TIME_SCALE", "1", TRUE);
        g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", value, TRUE);
        EXPECT_NE(init_refused().find(std::string("ZELMAR_SIM_LOCK_TIMEOUT: “") + value + "”"),
                  std::string::npos);
        zelmar_cleanup();
        // The bad lock timeout must go before the same value is tried as the time scale.
        g_unsetenv("ZELMAR_SIM_LOCK_TIMEOUT");
        g_setenv("ZELMAR_SIM_TIME_SCALE", value, TRUE);
        EXPECT_NE(init_refused().find(std::string("ZELMAR_SIM_TIME_SCALE: “") + value + "”"),
                  std::string::npos);
    }
    zelmar_cleanup();
    g_setenv("ZELMAR_SIM_TIME_SCALE", "2.5", TRUE);
    g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", "0.25", TRUE);
    EXPECT_TRUE(zelmar_init()) << "plain decimals with a fraction are taken";

    zelmar_cleanup();
    g_unsetenv("ZELMAR_SIM_TIME_SCALE");
    g_unsetenv("ZELMAR_SIM_LOCK_TIMEOUT");
    // The name is one letter short of zelmar_goto_home, so a mere prefix of an operation does not
    // count. The mistake shows at init, before an operation is called.
    g_setenv("ZELMAR_SIM_FAIL", "zelmar_goto_hom", TRUE);
    EXPECT_NE(init_refused().find("ZELMAR_SIM_FAIL: “zelmar_goto_hom” is not an operation"),
              std::string::npos);
}

} // namespace
