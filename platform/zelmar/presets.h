// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Presets and the home position: the bodies of the preset calls (see run()
// in context.h), each working on the state of one channel.
#ifndef ZELMAR_SIM_PRESETS_H
#define ZELMAR_SIM_PRESETS_H

#include <string>

#include <glib.h>

#include "context.h"
#include "zelmar.h"

namespace zelmar_sim
{

// A preset named by number, or by name when `by_name` (the name may be NULL,
// which is refused).
struct PresetRef {
    gint32 number;
    const char *name;
    bool by_name;
};

gboolean create_preset(Context &c, gint channel, const char *group, const char *name,
                       gint32 *number, std::string &detail, GError **error);
gboolean remove_preset(Context &c, gint channel, const char *group, PresetRef ref, GError **error);
gboolean set_preset(Context &c, gint channel, const char *group, PresetRef ref, gint32 preset_arg,
                    GError **error);
gboolean goto_preset(Context &c, gint32 invoke_type, gint channel, const char *group, PresetRef ref,
                     ZelmarFixed speed, ZelmarCallback callback, std::string &detail,
                     GError **error);
gboolean goto_home(Context &c, gint32 invoke_type, gint channel, const char *group,
                   ZelmarFixed speed, ZelmarCallback callback, GError **error);
gboolean query_presets(Context &c, gint channel, const char *group, gint32 query_arg,
                       ZelmarPreset ***presets, guint16 *count, std::string &detail,
                       GError **error);

} // namespace zelmar_sim

#endif
