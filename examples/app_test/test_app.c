/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* An application's own test of its PTZ logic, with GLib's g_test, on the
 * virtual camera with a manual clock: the camera moves, and the control
 * queue's timeouts run, only when the test advances the clock, so a test
 * says "now 61 seconds have passed" and is done in milliseconds.
 *
 * Every case has a camera of its own (a fresh state file, its clock at 0)
 * and a package.conf naming the application.
 */
#include <glib.h>
#include <glib/gstdio.h>
#include <yxptz.h>
#include <zelmar-sim.h>

#define CHANNEL 1
#define FULL_SPEED 0x10000 /* unit-less 1.0 */
#define DEGREES(d) ((YXPTZFixed)((d)*65536))

/* The fixture: each case has a camera of its own, in a folder of its own. */
typedef struct {
    gchar *dir;
    YXPTZControlQueueGroup *group;
} Camera;

static void camera_set_up(Camera *camera, gconstpointer data)
{
    g_autoptr(GError) error = NULL;
    (void)data;
    /* A fresh state file is a fresh camera: its clock at 0, no presets. */
    camera->dir = g_dir_make_tmp("app-test-XXXXXX", &error);
    g_assert_no_error(error);
    g_autofree gchar *state = g_build_filename(camera->dir, "camera.state", NULL);
    g_autofree gchar *conf = g_build_filename(camera->dir, "package.conf", NULL);
    g_file_set_contents(conf, "APPNAME=\"app_test\"\n", -1, &error);
    g_assert_no_error(error);
    g_setenv("ZELMAR_SIM_STATE", state, TRUE);
    g_setenv("YX_PACKAGE_CONF", conf, TRUE);

    g_assert_true(yx_ptz_create(&error));
    g_assert_no_error(error);
    camera->group = yx_ptz_control_queue_get_app_group_instance(&error);
    g_assert_no_error(error);
}

static void camera_tear_down(Camera *camera, gconstpointer data)
{
    g_autoptr(GError) error = NULL;
    (void)data;
    g_assert_true(zelmar_sim_set_failures(NULL, &error));
    g_assert_true(yx_ptz_destroy(&error));
    g_assert_no_error(error);

    /* The camera keeps its lock file beside the state file
     * (camera.state.lock): both go, with package.conf and the folder. */
    GDir *dir = g_dir_open(camera->dir, 0, &error);
    g_assert_no_error(error);
    for (const gchar *name; (name = g_dir_read_name(dir)) != NULL;) {
        g_autofree gchar *path = g_build_filename(camera->dir, name, NULL);
        g_assert_cmpint(g_unlink(path), ==, 0);
    }
    g_dir_close(dir);
    g_assert_cmpint(g_rmdir(camera->dir), ==, 0);
    g_free(camera->dir);
}

static void advance(gdouble seconds)
{
    g_autoptr(GError) error = NULL;
    g_assert_true(zelmar_sim_advance(seconds, &error));
    g_assert_no_error(error);
}

/* Pan in degrees, 16.16. */
static YXPTZFixed pan(void)
{
    g_autoptr(GError) error = NULL;
    g_autofree YXPTZStatus *status = NULL;
    g_assert_true(yx_ptz_movement_handler_get_ptz_status(
        CHANNEL, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE, YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status, &error));
    g_assert_no_error(error);
    return status->pan;
}

static gboolean moving(void)
{
    g_autoptr(GError) error = NULL;
    gboolean moving = FALSE;
    g_assert_true(yx_ptz_movement_handler_is_ptz_moving(CHANNEL, &moving, &error));
    g_assert_no_error(error);
    return moving;
}

static void pan_to(Camera *camera, gdouble degrees)
{
    g_autoptr(GError) error = NULL;
    g_autoptr(YXPTZMovement) move = yx_ptz_absolute_movement_create(&error);
    g_assert_true(yx_ptz_absolute_movement_set_pan_tilt_zoom(
        move, DEGREES(degrees), YX_PTZ_MOVEMENT_NO_VALUE, FULL_SPEED, YX_PTZ_MOVEMENT_NO_VALUE,
        YX_PTZ_MOVEMENT_NO_VALUE, &error));
    g_assert_true(
        yx_ptz_movement_handler_absolute_move(camera->group, CHANNEL, move, 0, NULL, NULL, &error));
    g_assert_no_error(error);
}

/* The application's place in the control queue: 1 holds control, 0 none. */
static gint32 queue_place(Camera *camera, YXPTZControlQueueRequest request, gint32 *poll_time)
{
    g_autoptr(GError) error = NULL;
    gint32 pos = 0, time_to_pos_one = 0, poll = 0;
    g_assert_true(yx_ptz_control_queue_request(camera->group, CHANNEL, request, &pos,
                                               &time_to_pos_one, &poll, &error));
    g_assert_no_error(error);
    if (poll_time != NULL)
        *poll_time = poll;
    return pos;
}

/* With control, the camera goes to a preset and arrives when the move's
 * time has passed: at full speed (120 degrees a second) 90 degrees take
 * 0.75 s. */
static void test_preset_reached(Camera *camera, gconstpointer data)
{
    g_autoptr(GError) error = NULL;
    gint32 number = 0;
    (void)data;
    g_assert_cmpint(queue_place(camera, YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, NULL), ==, 1);
    pan_to(camera, 90);
    advance(1);
    g_assert_true(
        yx_ptz_preset_handler_create_preset_name(camera->group, CHANNEL, "gate", &number, &error));
    g_assert_no_error(error);
    pan_to(camera, 0);
    advance(1);
    g_assert_cmpint(pan(), ==, 0);

    g_assert_true(yx_ptz_preset_handler_goto_preset_name(camera->group, CHANNEL, "gate", FULL_SPEED,
                                                         YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0,
                                                         NULL, NULL, &error));
    g_assert_no_error(error);
    advance(0.5);
    g_assert_true(moving());
    g_assert_cmpint(pan(), ==, DEGREES(60));
    advance(0.25);
    g_assert_false(moving());
    g_assert_cmpint(pan(), ==, DEGREES(90));
}

/* Control lasts while the application polls within the poll time; past it,
 * the application has lost its place. */
static void test_control_lost(Camera *camera, gconstpointer data)
{
    g_autoptr(GError) error = NULL;
    gint32 poll_time = 0, pos = 0, time_to_pos_one = 0;
    (void)data;
    g_assert_cmpint(queue_place(camera, YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, &poll_time), ==, 1);
    g_assert_cmpint(poll_time, ==, 60);
    advance(poll_time - 1);
    g_assert_cmpint(queue_place(camera, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION, NULL), ==, 1);
    advance(2);
    g_assert_cmpint(queue_place(camera, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION, NULL), ==, 0);
    g_assert_false(yx_ptz_control_queue_request(camera->group, CHANNEL, YX_PTZ_CONTROL_QUEUE_POLL,
                                                &pos, &time_to_pos_one, &poll_time, &error));
    g_assert_error(error, YX_PTZ_ERROR, YX_PTZ_ERROR_CONTROL_QUEUE);
}

/* A camera that fails "go home": the application sees the service's
 * message, and the camera stays where it was until home works again. */
static void test_home_fails(Camera *camera, gconstpointer data)
{
    g_autoptr(GError) error = NULL;
    (void)data;
    pan_to(camera, 45);
    advance(1);
    g_assert_true(zelmar_sim_set_failures("zelmar_goto_home=motor stalled", &error));
    g_assert_no_error(error);

    g_assert_false(yx_ptz_preset_handler_goto_home(camera->group, CHANNEL, FULL_SPEED,
                                                   YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, NULL,
                                                   NULL, &error));
    g_assert_error(error, YX_PTZ_ERROR, YX_PTZ_ERROR_PRESET);
    g_assert_cmpstr(error->message, ==, "motor stalled");
    g_clear_error(&error);
    advance(1);
    g_assert_cmpint(pan(), ==, DEGREES(45));

    g_assert_true(zelmar_sim_set_failures(NULL, &error));
    g_assert_true(yx_ptz_preset_handler_goto_home(camera->group, CHANNEL, FULL_SPEED,
                                                  YX_PTZ_PRESET_MOVEMENT_SPEED_UNITLESS, 0, NULL,
                                                  NULL, &error));
    g_assert_no_error(error);
    advance(1);
    g_assert_cmpint(pan(), ==, 0);
}

int main(int argc, char **argv)
{
    /* The default camera, its clock held by the test, no failures but the
     * test's own, whatever the developer's shell has set. */
    g_setenv("ZELMAR_SIM_CLOCK", "manual", TRUE);
    g_unsetenv("ZELMAR_SIM_CONFIG");
    g_unsetenv("ZELMAR_SIM_FAIL");
    g_test_init(&argc, &argv, NULL);
    g_test_add("/app/preset-reached", Camera, NULL, camera_set_up, test_preset_reached,
               camera_tear_down);
    g_test_add("/app/control-lost", Camera, NULL, camera_set_up, test_control_lost,
               camera_tear_down);
    g_test_add("/app/home-fails", Camera, NULL, camera_set_up, test_home_fails, camera_tear_down);
    return g_test_run();
}
