/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

#include <stdio.h>
#include <string.h>
#include <yxptz.h>
#include <zelmar.h> /* ZelmarPreset, the entries of the preset list */

#if !YX_PTZ_CHECK_VERSION(1, 0, 0)
#error "libyxptz 1.0.0 or later is needed"
#endif

/* Stores the current position of channel 1 as the preset "start": a new
 * preset on the first run, the same one again on every later run. */
static gboolean store_start(YXPTZControlQueueGroup *group, gint32 *number, GError **error)
{
    GList *presets = yx_ptz_preset_handler_query_presets(group, 1, 0, error);
    gboolean exists = FALSE;
    if (presets == NULL && *error != NULL)
        return FALSE;
    for (GList *l = presets; l != NULL; l = l->next) {
        const ZelmarPreset *preset = l->data;
        if (strcmp(preset->name, "start") == 0) {
            exists = TRUE;
            *number = preset->number;
        }
    }
    g_list_free_full(presets, g_free);
    if (exists)
        return yx_ptz_preset_handler_set_preset_name(group, 1, "start", 0, error);
    /* The camera's service numbers a new preset and fills in *number (the
     * virtual camera takes the lowest free number, from 1). */
    return yx_ptz_preset_handler_create_preset_name(group, 1, "start", number, error);
}

static gboolean run(GError **error)
{
    YXPTZControlQueueGroup *group = yx_ptz_control_queue_get_app_group_instance(error);
    gint32 place = 0, wait = 0, poll = 0, number = 0;
    if (group == NULL)
        return FALSE;

    /* Ask for control of channel 1: place 1 in its queue holds it. */
    if (!yx_ptz_control_queue_request(group, 1, YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, &place, &wait,
                                      &poll, error))
        return FALSE;
    if (place != 1) {
        g_set_error(error, g_quark_from_static_string("myapp"), 1,
                    "another application controls channel 1 (our place in its queue: %d)", place);
        return FALSE;
    }

    /* Pan 45 degrees, tilt -10 degrees, at half speed; the zoom stays. The
     * record takes them in the order pan, tilt, speed, zoom (and one unused
     * argument). */
    const YXPTZFixed pan = YX_PTZ_FIXED_FROM_INT(45), tilt = YX_PTZ_FIXED_FROM_INT(-10);
    const YXPTZFixed speed = yx_ptz_fixed_from_double(0.5), zoom = YX_PTZ_MOVEMENT_NO_VALUE;
    g_autoptr(YXPTZMovement) move = yx_ptz_absolute_movement_create(error);
    if (move == NULL ||
        !yx_ptz_absolute_movement_set_pan_tilt_zoom(move, pan, tilt, speed, zoom,
                                                    YX_PTZ_MOVEMENT_NO_VALUE, error) ||
        !yx_ptz_movement_handler_absolute_move(group, 1, move, 0, NULL, NULL, error))
        return FALSE;

    /* The call returns once the move is accepted: wait until it is done. */
    gboolean moving = TRUE;
    while (moving) {
        g_usleep(50000);
        if (!yx_ptz_movement_handler_is_ptz_moving(1, &moving, error))
            return FALSE;
    }

    g_autofree YXPTZStatus *status = NULL;
    if (!yx_ptz_movement_handler_get_ptz_status(1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE,
                                                YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &status, error) ||
        !store_start(group, &number, error))
        return FALSE;
    printf("reached pan %.2f tilt %.2f, stored as preset %d \"start\"\n",
           YX_PTZ_FIXED_TO_DOUBLE(status->pan), YX_PTZ_FIXED_TO_DOUBLE(status->tilt), number);

    /* Let the other applications have the camera again. */
    return yx_ptz_control_queue_request(group, 1, YX_PTZ_CONTROL_QUEUE_DROP_CONTROL, &place, &wait,
                                        &poll, error);
}

int main(void)
{
    GError *error = NULL;
    int status = 0;
    if (!yx_ptz_create(&error)) {
        fprintf(stderr, "start-up: %s\n", error->message);
        g_clear_error(&error);
        return 1;
    }
    if (!run(&error)) {
        fprintf(stderr, "%s (code %d)\n", error->message, error->code);
        g_clear_error(&error);
        status = 1;
    }
    if (!yx_ptz_destroy(&error)) {
        fprintf(stderr, "shut-down: %s\n", error->message);
        g_clear_error(&error);
        status = 1;
    }
    return status;
}
