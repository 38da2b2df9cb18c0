// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// libyxptz on the virtual camera: the application's view, from start-up to
// shut-down, with the camera's real motion, presets and control queue.
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "camera_calls.h"
#include "sandbox.h"
#include "yxptz.h"
#include "zelmar.h"

namespace
{

using calls::Err;
using sandbox::eventually;

// Degrees and other values as 16.16 fixed point, where 1.0 is 65536: deg(33.5) is 2195456. The
// cast cuts towards zero, but the values used here are whole or half degrees and come out exact.
constexpr YXPTZFixed deg(double v)
{
    return static_cast<YXPTZFixed>(v * 65536.0);
}

// Each test runs as the application itest in a sandbox of its own. A test normally calls start(),
// which creates the library and fetches the group its moves are sent under; started_ tells
// TearDown whether there is anything to destroy.
class Library : public sandbox::Sandbox
{
  protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        use_app("itest");
    }

    void TearDown() override
    {
        // Tests of a failed start-up leave started_ false, since there is no instance to destroy.
        // The destroy comes before the sandbox is torn down.
        if (started_) {
            EXPECT_TRUE(yx_ptz_destroy(nullptr));
        }
        Sandbox::TearDown();
    }

    // The application's package.conf names it.
    void use_app(const std::string &name)
    {
        // Each name gets a file of its own, so the second application in the contention test does
        // not overwrite the first one's. The variable must be set before yx_ptz_create.
        sandbox::write_file(path(name + ".conf"), "APPNAME=\"" + name + "\"\n");
        g_setenv("YX_PACKAGE_CONF", path(name + ".conf").c_str(), TRUE);
    }

    // The settings are written before the library starts on them. started_ is set as soon as
    // creation succeeds, so TearDown still destroys the instance when the group cannot be fetched.
    void start(const std::string &config = "[camera]\ntime_scale=10\n")
    {
        configure(config);
        Err err;
        ASSERT_TRUE(yx_ptz_create(err.out())) << err.message();
        started_ = true;
        group_ = yx_ptz_control_queue_get_app_group_instance(err.out());
        ASSERT_NE(group_, nullptr) << err.message();
    }

    // Fills a movement and sends it to channel 1 as an absolute or a relative move. The setters
    // take speed before zoom, unlike this function, and get no value for the zoom speed. If
    // filling fails no move is sent, and the movement is destroyed either way.
    gboolean absolute(YXPTZFixed pan, YXPTZFixed tilt, YXPTZFixed zoom, YXPTZFixed speed,
                      GError **error, bool relative = false)
    {
        YXPTZMovement *m = relative ? yx_ptz_relative_movement_create(nullptr)
                                    : yx_ptz_absolute_movement_create(nullptr);
        const bool filled =
            relative ? yx_ptz_relative_movement_set_pan_tilt_zoom(m, pan, tilt, speed, zoom,
                                                                  YX_PTZ_MOVEMENT_NO_VALUE, error)
                     : yx_ptz_absolute_movement_set_pan_tilt_zoom(m, pan, tilt, speed, zoom,
                                                                  YX_PTZ_MOVEMENT_NO_VALUE, error);
        const gboolean ok =
            filled &&
            (relative
                 ? yx_ptz_movement_handler_relative_move(group_, 1, m, 0, nullptr, nullptr, error)
                 : yx_ptz_movement_handler_absolute_move(group_, 1, m, 0, nullptr, nullptr, error));
        yx_ptz_absolute_movement_destroy(m, nullptr);
        return ok;
    }

    // Pan and tilt come in the space asked for, degrees by default, while zoom is always unitless.
    // A failed call is recorded as a test failure here, so callers can compare fields directly.
    YXPTZStatus status(YXPTZMovementPanTiltSpace space = YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
                       gint channel = 1)
    {
        YXPTZStatus *s = nullptr;
        Err err;
        EXPECT_TRUE(yx_ptz_movement_handler_get_ptz_status(
            channel, space, YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &s, err.out()))
            << err.message();
        return calls::copied(s);
    }

    // The flag starts TRUE, so that a failed query cannot pass for a camera at rest.
    bool moving()
    {
        gboolean flag = TRUE;
        EXPECT_TRUE(yx_ptz_movement_handler_is_ptz_moving(1, &flag, nullptr));
        return flag != FALSE;
    }

    bool comes_to_rest()
    {
        return eventually([&] { return !moving(); });
    }

    bool started_ = false;
    YXPTZControlQueueGroup *group_ = nullptr;
};

// No configuration is written here, so the values checked are the camera's defaults; started_ is
// set by hand because start() is not used.
TEST_F(Library, StartsOnTheBuiltInCamera)
{
    Err err;
    ASSERT_TRUE(yx_ptz_create(err.out())) << err.message();
    started_ = true;
    EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), 1);

    GList *caps = yx_ptz_movement_handler_get_move_capabilities(1, err.out());
    // Nine names run from absolute pan to continuous zoom; a channel with absolute moves alone has
    // three of them, as a later test checks. The strings belong to the caller and are freed with
    // the list.
    ASSERT_EQ(g_list_length(caps), 9u);
    EXPECT_STREQ(static_cast<const char *>(caps->data), "YX_PTZ_MOVE_ABS_PAN");
    EXPECT_STREQ(static_cast<const char *>(g_list_last(caps)->data), "YX_PTZ_MOVE_CONT_ZOOM");
    g_list_free_full(caps, g_free);

    YXPTZLimits *limits = nullptr;
    ASSERT_TRUE(yx_ptz_movement_handler_get_ptz_limits(
        1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE, YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &limits, err.out()));
    EXPECT_EQ(limits->min_pan, deg(-180));
    EXPECT_EQ(limits->max_pan, deg(180));
    EXPECT_EQ(limits->min_tilt, deg(-90));
    EXPECT_EQ(limits->max_tilt, deg(20));
    EXPECT_EQ(limits->min_zoom, 0);
    EXPECT_EQ(limits->max_zoom, 0x00010000); // the wide zoom range: 19999 is 1.0
    g_free(limits);

    YXPTZFixed h = 0, v = 0;
    ASSERT_TRUE(yx_ptz_movement_handler_get_fov(1, &h, &v, err.out()));
    EXPECT_EQ(h, deg(62));
    EXPECT_GT(v, deg(37));
    EXPECT_LT(v, deg(38));
    EXPECT_NE(sandbox::read_file(state_path() + ".lock").find("itest"), std::string::npos)
        << "the application's group is in the camera's live state";
}

// Checks the target in both spaces, and then a relative move from there. The first query must
// catch the move under way, so the move has to outlast the gap between the two calls.
TEST_F(Library, MoveReachesItsTargetAndTheMovingFlagFalls)
{
    start("[camera]\ntime_scale=2\n");
    Err err;
    ASSERT_TRUE(absolute(deg(90), deg(-45), 0x8000, 0x00010000, err.out())) << err.message();
    EXPECT_TRUE(moving());
    ASSERT_TRUE(comes_to_rest());
    YXPTZStatus s = status();
    EXPECT_EQ(s.pan, deg(90));
    EXPECT_EQ(s.tilt, deg(-45));
    // 0x8000 asks for half of 19999, which is 9999.5 and lands on step 10000. Read back, 10000 /
    // 19999 × 65536 is 32769.6, rounded to 32770 or 0x8002, so the value differs a little from the
    // request.
    EXPECT_EQ(s.zoom, 0x8002); // zoom step 10000 of 19999
    s = status(YX_PTZ_MOVEMENT_PAN_TILT_UNITLESS);
    // The unitless value is a share of a full turn: 90 / 360 is 0.25 or 0x4000, and -45 / 360 is
    // -0.125 or -0x2000.
    EXPECT_EQ(s.pan, 0x4000);
    EXPECT_EQ(s.tilt, -0x2000);

    // A relative move adds to where the camera is.
    ASSERT_TRUE(
        absolute(deg(-30), YX_PTZ_MOVEMENT_NO_VALUE, YX_PTZ_MOVEMENT_NO_VALUE, 0, err.out(), true))
        << err.message();
    ASSERT_TRUE(comes_to_rest());
    // 90 - 30 gives 60. Tilt was passed as no value and therefore stays at -45 instead of going to
    // 0.
    EXPECT_EQ(status().pan, deg(60));
    EXPECT_EQ(status().tilt, deg(-45));
}

// Targets out of range are accepted and cut to the nearest limit, not refused: pan 500 ends at
// 180, tilt -120 at -90, and zoom 0x18000, which is 1.5, at 1.0.
TEST_F(Library, LimitsClamp)
{
    start();
    Err err;
    ASSERT_TRUE(absolute(deg(500), deg(-120), 0x00018000, 0x00010000, err.out()));
    ASSERT_TRUE(comes_to_rest());
    const YXPTZStatus s = status();
    EXPECT_EQ(s.pan, deg(180));
    EXPECT_EQ(s.tilt, deg(-90));
    EXPECT_EQ(s.zoom, 0x00010000);
}

TEST_F(Library, ContinuousMoveAndStop)
{
    start("[camera]\ntime_scale=1\n");
    Err err;
    YXPTZMovement *m = yx_ptz_continuous_movement_create(nullptr);
    ASSERT_TRUE(yx_ptz_continuous_movement_set_pan_tilt_zoom(m, 0x4000, 0, 0, 0, err.out()));
    ASSERT_TRUE(
        yx_ptz_movement_handler_continuous_start(group_, 1, m, 0, nullptr, nullptr, err.out()))
        << err.message();
    // The movement can be destroyed while the camera is still turning; the running move does not
    // depend on it.
    yx_ptz_continuous_movement_destroy(m, nullptr);
    // A continuous move has no target to arrive at, so the test waits for the pan to pass 3
    // degrees before it stops the camera.
    ASSERT_TRUE(eventually([&] { return status().pan > deg(3); }));
    EXPECT_TRUE(moving());

    ASSERT_TRUE(yx_ptz_movement_handler_continuous_stop(group_, 1, TRUE, FALSE, 0, nullptr, nullptr,
                                                        err.out()))
        << err.message();
    // Asked at once, without waiting for rest: the stop has taken effect when the call returns.
    // The 50 ms pause after it would let a camera that still crept show a different pan.
    EXPECT_FALSE(moving());
    const YXPTZFixed stopped = status().pan;
    g_usleep(50000);
    EXPECT_EQ(status().pan, stopped);
}

TEST_F(Library, PresetsAndHomeRoundTrip)
{
    start("[camera]\ntime_scale=10\n[channel 1]\nhome_pan=-20\nhome_tilt=5\n");
    Err err;
    ASSERT_TRUE(absolute(deg(33.5), deg(-12), 0x4000, 0x00010000, err.out()));
    ASSERT_TRUE(comes_to_rest());
    gint32 number = 0;
    ASSERT_TRUE(yx_ptz_preset_handler_create_preset_name(group_, 1, "porch", &number, err.out()))
        << err.message();
    EXPECT_EQ(number, 1);
    // A name already in use on the channel is refused, and the message gives the number of the
    // preset that has it. The first preset stays as it was, which the later move to porch relies
    // on.
    EXPECT_FALSE(yx_ptz_preset_handler_create_preset_name(group_, 1, "porch", &number, err.out()));
    EXPECT_TRUE(g_error_matches(err.e, YX_PTZ_ERROR, YX_PTZ_ERROR_PRESET));
    EXPECT_EQ(err.message(), "video channel 1 already has a preset named “porch” (number 1)");

    ASSERT_TRUE(
        yx_ptz_preset_handler_goto_home(group_, 1, 0x00010000, 0, 0, nullptr, nullptr, err.out()))
        << err.message();
    ASSERT_TRUE(comes_to_rest());
    // Pan and tilt are those of the configuration's home; it sets no home zoom, and the camera
    // goes to 0.
    EXPECT_EQ(status().pan, deg(-20));
    EXPECT_EQ(status().tilt, deg(5));
    EXPECT_EQ(status().zoom, 0);

    ASSERT_TRUE(yx_ptz_preset_handler_goto_preset_name(group_, 1, "porch", 0x8000, 0, 0, nullptr,
                                                       nullptr, err.out()))
        << err.message();
    ASSERT_TRUE(comes_to_rest());
    // The camera had left for home in between, so these values can only come from the position
    // stored when the preset was created.
    EXPECT_EQ(status().pan, deg(33.5));
    EXPECT_EQ(status().tilt, deg(-12));

    // The camera has to be at rest at home before the next step, because setting preset 1 replaces
    // its stored position with the current one while its name and number stay.
    ASSERT_TRUE(yx_ptz_preset_handler_goto_home(group_, 1, 0, 0, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(comes_to_rest());
    ASSERT_TRUE(yx_ptz_preset_handler_set_preset_number(group_, 1, 1, 0, err.out()));
    ASSERT_TRUE(yx_ptz_preset_handler_create_preset_name(group_, 1, "yard", &number, err.out()));
    GList *list = yx_ptz_preset_handler_query_presets(group_, 1, 0, err.out());
    ASSERT_EQ(g_list_length(list), 2u) << err.message();
    // The list holds the camera's own preset records, whose positions are floats in degrees and
    // not fixed point, hence -20.0f below.
    const auto *first = static_cast<const ZelmarPreset *>(list->data);
    EXPECT_EQ(first->number, 1);
    EXPECT_STREQ(first->name, "porch");
    EXPECT_EQ(first->pan, -20.0f) << "set stored the home position";
    EXPECT_STREQ(static_cast<const ZelmarPreset *>(list->next->data)->name, "yard");
    g_list_free_full(list, g_free);

    ASSERT_TRUE(yx_ptz_preset_handler_goto_preset_number(group_, 1, 1, 0, 0, 0, nullptr, nullptr,
                                                         err.out()));
    ASSERT_TRUE(yx_ptz_preset_handler_remove_preset_name(group_, 1, "porch", err.out()));
    ASSERT_TRUE(yx_ptz_preset_handler_remove_preset_number(group_, 1, 2, err.out()));
    // An empty GList is a null pointer, and so is the result of a failed query. Only the check
    // that no error was set tells the two apart.
    EXPECT_EQ(yx_ptz_preset_handler_query_presets(group_, 1, 0, err.out()), nullptr);
    EXPECT_EQ(err.e, nullptr);
    EXPECT_FALSE(yx_ptz_preset_handler_goto_preset_number(group_, 1, 1, 0, 0, 0, nullptr, nullptr,
                                                          err.out()));
    EXPECT_TRUE(g_error_matches(err.e, YX_PTZ_ERROR, YX_PTZ_ERROR_PRESET));
    EXPECT_EQ(err.message(), "video channel 1 has no preset number 1");
}

// Start-up succeeds because channel 2 has PTZ. Channel 1 is still counted, but every PTZ call on
// it here fails with a message that names it.
TEST_F(Library, AChannelWithoutPtz)
{
    start("[camera]\ntime_scale=10\n[channel 1]\nptz=false\n[channel 2]\ncapabilities=0x049\n");
    EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), 2);
    Err err;
    EXPECT_EQ(yx_ptz_movement_handler_get_move_capabilities(1, err.out()), nullptr);
    EXPECT_TRUE(g_error_matches(err.e, YX_PTZ_ERROR, YX_PTZ_ERROR_MOVEMENT));
    EXPECT_EQ(err.message(), "video channel 1 has no PTZ");
    YXPTZStatus *s = nullptr;
    EXPECT_FALSE(yx_ptz_movement_handler_get_ptz_status(1, 1, 0, &s, err.out()));
    EXPECT_EQ(err.message(), "video channel 1 has no PTZ");
    EXPECT_FALSE(absolute(deg(10), 0, 0, 0, err.out()));
    EXPECT_TRUE(g_error_matches(err.e, YX_PTZ_ERROR, YX_PTZ_ERROR_MOVEMENT));

    // Channel 2 has PTZ, absolute moves only, and the narrow zoom range.
    GList *caps = yx_ptz_movement_handler_get_move_capabilities(2, err.out());
    // The mask 0x049 has bits 0, 3 and 6 set, one for each of the three names.
    EXPECT_EQ(g_list_length(caps), 3u);
    g_list_free_full(caps, g_free);
    YXPTZLimits *limits = nullptr;
    ASSERT_TRUE(yx_ptz_movement_handler_get_ptz_limits(2, 1, 0, &limits, err.out()));
    EXPECT_EQ(limits->max_zoom, 0x00010000); // 9999 of zoom scale 9999
    g_free(limits);
}

// Start-up needs at least one channel with PTZ. started_ stays false, so the test shuts the camera
// down itself at the end, after using it directly to look at the groups.
TEST_F(Library, NoChannelWithPtzFailsStartUp)
{
    configure("[camera]\nchannels=2\n[channel 1]\nptz=false\n[channel 2]\nptz=false\n");
    Err err;
    EXPECT_FALSE(yx_ptz_create(err.out()));
    EXPECT_TRUE(g_error_matches(err.e, YX_PTZ_ERROR, YX_PTZ_ERROR_INSTANCE));
    EXPECT_EQ(err.message(), "Could not create the movement handler. There are no video "
                             "channels or view areas with PTZ functionality enabled.");
    // The failed start-up took its group out again: the name gets a new id.
    gint32 id = -1;
    ASSERT_TRUE(zelmar_add_user_group("itest", 0, 60, 0, 180, &id, nullptr));
    EXPECT_EQ(id, 1);
    zelmar_cleanup();
}

TEST_F(Library, ABadCameraSettingFailsStartUpVisibly)
{
    configure("[channel 1]\npan_min=west\n");
    Err err;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(yx_ptz_create(err.out()));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_error_matches(err.e, YX_PTZ_ERROR, YX_PTZ_ERROR_LIBRARY));
    EXPECT_NE(printed.find(path("camera.conf") + ":2: key “pan_min”"), std::string::npos)
        << printed;
}

// Two processes take turns through a pair of pipes. The first gets control, the second is queued
// behind it and refused, then the first gives way and the second moves the camera. Each side waits
// for a byte before its next step, so the order does not depend on timing.
TEST_F(Library, TwoApplicationsContendForControl)
{
    configure("[camera]\ntime_scale=10\n");
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    // The fork comes before either side has started the library, so each process creates an
    // instance of its own. The configuration is already in place for both.
    const pid_t child = fork();
    if (child == 0) {
        // The second application, under a name of its own.
        use_app("second");
        gint32 pos = 0, time = 0, poll = 0;
        char token = 0;
        // The child waits here until the parent holds control; starting earlier, it might ask for
        // control first and be given position 1.
        bool ok = read(to_child[0], &token, 1) == 1 && yx_ptz_create(nullptr);
        YXPTZControlQueueGroup *mine = yx_ptz_control_queue_get_app_group_instance(nullptr);
        GError *refused = nullptr;
        ok = ok && yx_ptz_control_queue_request(mine, 1, 0, &pos, &time, &poll, nullptr) &&
             pos == 2 &&
             !yx_ptz_preset_handler_goto_home(mine, 1, 0, 0, 0, nullptr, nullptr, &refused) &&
             g_error_matches(refused, YX_PTZ_ERROR, YX_PTZ_ERROR_PRESET) &&
             std::strstr(refused->message, "controlled by user group “itest”") != nullptr;
        g_clear_error(&refused);
        // The answer is sent even after a failure, or the parent would block in its read. The next
        // read likewise stands before the && so that it always happens and keeps the two in step.
        ok = write(to_parent[1], ok ? "y" : "n", 1) == 1 && ok;
        ok = read(to_child[0], &token, 1) == 1 && ok;
        ok = ok && yx_ptz_control_queue_request(mine, 1, 3, &pos, &time, &poll, nullptr) &&
             pos == 1 &&
             yx_ptz_preset_handler_goto_home(mine, 1, 0, 0, 0, nullptr, nullptr, nullptr);
        // Destroy is called first, whatever went before. _exit then skips the test program's own
        // teardown in this copy, as the sandbox belongs to the parent.
        ok = yx_ptz_destroy(nullptr) && ok;
        _exit(ok ? 0 : 1);
    }
    start("[camera]\ntime_scale=10\n");
    Err err;
    gint32 pos = 0, time = 0, poll = 0;
    ASSERT_TRUE(yx_ptz_control_queue_request(group_, 1, 0, &pos, &time, &poll, err.out()))
        << err.message();
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(poll, 60);
    // Home is at pan 0 here, where the camera starts, so it must be sent elsewhere for the return
    // to be visible.
    ASSERT_TRUE(absolute(deg(40), 0, 0, 0, err.out())) << err.message();
    ASSERT_EQ(write(to_child[1], "1", 1), 1);

    char answer = 0;
    ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    // The parent gives up its place before it sends the second byte, so the child's next request
    // finds the queue free and gets position 1.
    ASSERT_TRUE(yx_ptz_control_queue_request(group_, 1, 1, &pos, &time, &poll, err.out()));
    ASSERT_EQ(write(to_child[1], "2", 1), 1);
    int code = -1;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    // The child has already exited, so this also shows that a move goes on after the process that
    // asked for it has ended.
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 0) << "the second application sent the camera home";
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
        close(fd);
}

} // namespace
