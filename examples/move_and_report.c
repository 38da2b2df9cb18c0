/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* A small application of libyxptz, in C: moves channel 1 to an absolute
 * position in degrees, waits until the camera stands still and prints where
 * it stopped.
 *
 *   move_and_report PAN TILT
 */
#include <stdio.h>
#include <stdlib.h>

#include <yxptz.h>

static int fail(const char *what, GError *error)
{
    fprintf(stderr, "%s: %s (code %d)\n", what, error != NULL ? error->message : "failed",
            error != NULL ? error->code : 0);
    g_clear_error(&error);
    return 1;
}

static YXPTZFixed to_fixed(double degrees)
{
    return (YXPTZFixed)(degrees * 65536.0 + (degrees < 0 ? -0.5 : 0.5));
}

int main(int argc, char **argv)
{
    GError *error = NULL;
    YXPTZControlQueueGroup *group;
    YXPTZMovement *move;
    YXPTZStatus *status = NULL;
    gboolean moving = TRUE;
    int rc = 0;

    if (argc != 3) {
        fprintf(stderr, "usage: %s PAN TILT (degrees)\n", argv[0]);
        return 2;
    }
    if (!yx_ptz_create(&error))
        return fail("yx_ptz_create", error);

    group = yx_ptz_control_queue_get_app_group_instance(&error);
    move = yx_ptz_absolute_movement_create(&error);
    /* Pan and tilt in degrees (the default space), full speed, zoom left alone. */
    if (group == NULL || move == NULL ||
        !yx_ptz_absolute_movement_set_pan_tilt_zoom(
            move, to_fixed(atof(argv[1])), to_fixed(atof(argv[2])), 0x00010000,
            YX_PTZ_MOVEMENT_NO_VALUE, YX_PTZ_MOVEMENT_NO_VALUE, &error) ||
        !yx_ptz_movement_handler_absolute_move(group, 1, move, 0, NULL, NULL, &error)) {
        rc = fail("move", error);
        error = NULL;
    }
    while (rc == 0 && moving) {
        if (!yx_ptz_movement_handler_is_ptz_moving(1, &moving, &error)) {
            rc = fail("yx_ptz_movement_handler_is_ptz_moving", error);
            error = NULL;
        }
        g_usleep(20000);
    }
    if (rc == 0) {
        if (yx_ptz_movement_handler_get_ptz_status(1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
                                                   YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status,
                                                   &error)) {
            printf("pan %.2f tilt %.2f\n", status->pan / 65536.0, status->tilt / 65536.0);
            g_free(status);
        } else {
            rc = fail("yx_ptz_movement_handler_get_ptz_status", error);
            error = NULL;
        }
    }
    if (move != NULL)
        yx_ptz_absolute_movement_destroy(move, NULL);
    if (!yx_ptz_destroy(&error))
        rc = fail("yx_ptz_destroy", error);
    return rc;
}
