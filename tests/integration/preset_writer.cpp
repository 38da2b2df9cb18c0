// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Adds a preset and removes it again on the virtual camera of the
// environment, then ends: a program to watch from outside (with a preloaded
// recorder, for one). Exits 0 when every call succeeded.
#include "zelmar.h"

int main()
{
    gint32 id = -1, number = 0;
    const bool ok = zelmar_init() && zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr) &&
                    zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr) &&
                    zelmar_remove_preset_number(1, "app", 0, number, nullptr) &&
                    zelmar_remove_user_group(id, nullptr);
    zelmar_cleanup();
    return ok ? 0 : 1;
}
