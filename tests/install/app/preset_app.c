/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* An application built against an installed libyxptz: stores the camera's
 * current position as a preset and reads the preset's name back from the
 * preset list.
 *
 *   preset_app NAME
 */
#include <stdio.h>
#include <string.h>

#include <yxptz.h>
#include <zelmar.h>

#if !YX_PTZ_CHECK_VERSION(1, 0, 0)
#error "libyxptz 1.0.0 or later is needed"
#endif

/* Takes ownership of error and frees it, so the caller must not use it afterwards. The result is
   always 1, which lets main print and leave with one return; a NULL error gets a fallback text. */
static int fail(const char *what, GError *error)
{
    fprintf(stderr, "%s: %s\n", what, error != NULL ? error->message : "failed without an error");
    g_clear_error(&error);
    return 1;
}

/* Sends channel 1 towards pan 10 degrees; the record frees itself. */
static gboolean move(YXPTZControlQueueGroup *group, GError **error)
{
    g_autoptr(YXPTZMovement) movement = yx_ptz_absolute_movement_create(error);
    /* The chain stops at the first call that fails, so error keeps that call's reason. Angles are
       16.16 fixed point: 10 << 16 is 655360, or 10.0. */
    return movement != NULL &&
           yx_ptz_absolute_movement_set_pan_tilt_zoom(movement, 10 << 16, YX_PTZ_MOVEMENT_NO_VALUE,
                                                      0x00010000, YX_PTZ_MOVEMENT_NO_VALUE,
                                                      YX_PTZ_MOVEMENT_NO_VALUE, error) &&
           yx_ptz_movement_handler_absolute_move(group, 1, movement, 0, NULL, NULL, error);
}

int main(int argc, char **argv)
{
    GError *error = NULL;
    YXPTZControlQueueGroup *group;
    GList *presets;
    gint32 number = 0;
    int found = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: %s NAME\n", argv[0]);
        return 2;
    }
    if (!yx_ptz_create(&error))
        return fail("yx_ptz_create", error);
    group = yx_ptz_control_queue_get_app_group_instance(&error);
    /* Order matters: the group is tested before use, and the move is sent before the preset is
       stored. */
    if (group == NULL || !move(group, &error) ||
        !yx_ptz_preset_handler_create_preset_name(group, 1, argv[1], &number, &error)) {
        /* NULL here keeps error holding the failed step's reason for fail to print. */
        yx_ptz_destroy(NULL);
        return fail("store the preset", error);
    }
    presets = yx_ptz_preset_handler_query_presets(group, 1, 0, &error);
    /* Tests error rather than the list, because an empty GList is also NULL. */
    if (error != NULL) {
        yx_ptz_destroy(NULL);
        return fail("yx_ptz_preset_handler_query_presets", error);
    }
    for (GList *l = presets; l != NULL; l = l->next) {
        const ZelmarPreset *preset = l->data;
        /* Both must match, so an older preset of the same name under another number does not
           count. */
        if (preset->number == number && strcmp(preset->name, argv[1]) == 0) {
            printf("libyxptz %d.%d.%d: preset %d is \"%s\"\n", YX_PTZ_MAJOR_VERSION,
                   YX_PTZ_MINOR_VERSION, YX_PTZ_MICRO_VERSION, preset->number, preset->name);
            found = 1;
        }
    }
    /* Frees the records with the list, so found carries the result past this point. */
    g_list_free_full(presets, g_free);
    if (!yx_ptz_destroy(&error))
        return fail("yx_ptz_destroy", error);
    if (!found) {
        fprintf(stderr, "preset \"%s\" is not in the list\n", argv[1]);
        return 1;
    }
    return 0;
}
