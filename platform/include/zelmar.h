/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* The client interface of the camera's PTZ service, libzelmar.so.1.
 *
 * One declaration of every operation that libyxptz calls. The camera
 * platform's library, the virtual camera under platform/ and the test double
 * under tests/ all implement exactly this header.
 *
 * Every argument is one 32-bit word (pointers aside). A result of 0 is a
 * failure, which may be described in *error; any other result is a success.
 * Records and arrays handed back are g_malloc() blocks that the caller frees
 * with g_free(); nothing is handed back after a failure.
 */
#ifndef ZELMAR_H
#define ZELMAR_H

#include <glib.h>

G_BEGIN_DECLS

/* A 16.16 fixed-point word (value * 65536). */
typedef gint32 ZelmarFixed;

/* A completion callback; libyxptz always passes NULL. */
typedef void (*ZelmarCallback)(gpointer user_data);

/* The status record of zelmar_get_ptz_status(), 72 bytes. */
typedef struct {
    gfloat pan;          /* word 0: degrees */
    guint32 pan_aux;     /* word 1 */
    gfloat tilt;         /* word 2: degrees */
    guint32 tilt_aux;    /* word 3 */
    gint32 zoom;         /* word 4: zoom step */
    guint32 zoom_aux;    /* word 5 */
    gfloat native_zoom;  /* word 6: native zoom value */
    gfloat h_fov;        /* word 7: horizontal field of view, degrees */
    gfloat v_fov;        /* word 8: vertical field of view, degrees */
    guint32 reserved[7]; /* words 9 to 15 */
    guint64 aux;         /* words 16 and 17 */
} ZelmarPtzStatus;

/* The limits record of zelmar_get_ptz_limits(). */
typedef struct {
    gint32 min_pan; /* whole degrees */
    gint32 max_pan;
    gint32 min_tilt;
    gint32 max_tilt;
    gint32 min_zoom; /* zoom steps */
    gint32 max_zoom;
} ZelmarPtzLimits;

/* Capability bits of ZelmarPtzCapabilities.mask. */
enum {
    ZELMAR_CAP_ABS_PAN = 0x001,
    ZELMAR_CAP_REL_PAN = 0x002,
    ZELMAR_CAP_CONT_PAN = 0x004,
    ZELMAR_CAP_ABS_TILT = 0x008,
    ZELMAR_CAP_REL_TILT = 0x010,
    ZELMAR_CAP_CONT_TILT = 0x020,
    ZELMAR_CAP_ABS_ZOOM = 0x040,
    ZELMAR_CAP_REL_ZOOM = 0x080,
    ZELMAR_CAP_CONT_ZOOM = 0x100,
    ZELMAR_CAP_WIDE_ZOOM = 0x200 /* zoom steps 0 to 19999 rather than 0 to 9999 */
};

/* The record of zelmar_get_ptz_driver_capabilities(); the mask comes first. */
typedef struct {
    guint32 mask;
    gint32 max_pan_speed;  /* degrees per second at service speed 100.0 */
    gint32 max_tilt_speed; /* degrees per second */
    gint32 max_zoom_speed; /* zoom steps per second */
} ZelmarPtzCapabilities;

#define ZELMAR_PRESET_NAME_MAX 63

/* One entry of the array of zelmar_query_presets(): one g_malloc() block,
 * freed by its owner with g_free(). */
typedef struct {
    gint32 number; /* numbered from 1 */
    gchar name[ZELMAR_PRESET_NAME_MAX + 1];
    gfloat pan;  /* degrees */
    gfloat tilt; /* degrees */
    gint32 zoom; /* zoom step */
} ZelmarPreset;

G_STATIC_ASSERT(sizeof(ZelmarPtzStatus) == 72);
G_STATIC_ASSERT(G_STRUCT_OFFSET(ZelmarPtzStatus, aux) == 64);

gboolean zelmar_init(void);
gboolean zelmar_cleanup(void);
gint zelmar_get_num_video_channels(void);

/* Adds a user group; *group_id becomes its id (>= 0) on success. The service
 * judges success by the id alone. priority 0, poll_timeout and
 * control_timeout in seconds. */
gboolean zelmar_add_user_group(const gchar *name, gint32 priority, gint32 poll_timeout,
                               gint32 flags, gint32 control_timeout, gint32 *group_id,
                               GError **error);
gboolean zelmar_remove_user_group(gint32 group_id, GError **error);

/* request: 0 ask for control, 1 drop it, 2 query the position, 3 poll. */
gboolean zelmar_queue(gint channel, const gchar *group, gint32 reserved, gint32 request,
                      gint32 *queue_pos, gint32 *time_to_pos_one, gint32 *poll_time,
                      GError **error);

/* The extended move: for pan, tilt and zoom a group of (value, second value,
 * integer, kind), three more groups of (value, value, integer, integer), then
 * speed, a value, an integer, cont_arg, two integers and the error slot. */
gboolean zelmar_move_ptz_ext(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                             ZelmarFixed pan, ZelmarFixed pan2, gint32 pan3, gint32 pan_kind,
                             ZelmarFixed tilt, ZelmarFixed tilt2, gint32 tilt3, gint32 tilt_kind,
                             ZelmarFixed zoom, ZelmarFixed zoom2, gint32 zoom3, gint32 zoom_kind,
                             ZelmarFixed w17, ZelmarFixed w18, gint32 w19, gint32 w20,
                             ZelmarFixed w21, ZelmarFixed w22, gint32 w23, gint32 w24,
                             ZelmarFixed w25, ZelmarFixed w26, gint32 w27, gint32 w28,
                             ZelmarFixed speed, ZelmarFixed w30, gint32 w31, gint32 cont_arg,
                             gint32 w33, gint32 w34, GError **error);

gboolean zelmar_get_ptz_status(gint channel, ZelmarPtzStatus **status, GError **error);
gboolean zelmar_get_ptz_limits(gint channel, ZelmarPtzLimits **limits, GError **error);
/* Fails on a channel without PTZ. error may be NULL. */
gboolean zelmar_get_ptz_driver_capabilities(gint channel, ZelmarPtzCapabilities **caps,
                                            GError **error);
gboolean zelmar_is_ptz_moving(gint channel, gboolean *is_moving, GError **error);

gboolean zelmar_create_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, gint32 *number, GError **error);
gboolean zelmar_remove_preset_number(gint channel, const gchar *group, gint32 reserved,
                                     gint32 number, GError **error);
gboolean zelmar_remove_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, GError **error);
/* preset_arg: 0 stores the current position in the preset. */
gboolean zelmar_set_preset_number(gint channel, const gchar *group, gint32 reserved, gint32 number,
                                  gint32 preset_arg, GError **error);
gboolean zelmar_set_preset_name(gint channel, const gchar *group, gint32 reserved,
                                const gchar *name, gint32 preset_arg, GError **error);
gboolean zelmar_goto_preset_number(gint32 invoke_type, gint channel, const gchar *group,
                                   gint32 reserved, gint32 number, ZelmarFixed speed,
                                   ZelmarCallback callback, gpointer user_data, GError **error);
gboolean zelmar_goto_preset_name(gint32 invoke_type, gint channel, const gchar *group,
                                 gint32 reserved, const gchar *name, ZelmarFixed speed,
                                 ZelmarCallback callback, gpointer user_data, GError **error);
gboolean zelmar_goto_home(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                          ZelmarFixed speed, ZelmarCallback callback, gpointer user_data,
                          GError **error);
/* Hands back an array of *count pointers to ZelmarPreset entries, in number
 * order; the caller owns the array and every entry. query_arg: 0 lists all. */
gboolean zelmar_query_presets(gint channel, const gchar *group, gint32 reserved, gint32 query_arg,
                              ZelmarPreset ***presets, guint16 *count, GError **error);

G_END_DECLS

#endif /* ZELMAR_H */
