/*
 * SPDX-FileCopyrightText: The libyxptz authors
 *
 * SPDX-License-Identifier: MIT
 */

/* The application-package interface, libyxpackage.so.1: reads the calling
 * application's package.conf.
 *
 * The file is the one named by the environment variable YX_PACKAGE_CONF
 * when that is set and not empty, else package.conf in the folder of the
 * running executable. It holds shell-style assignments (KEY=value,
 * KEY="value", KEY='value', comments, blank lines); it is parsed, never run.
 */
#ifndef YXPACKAGE_H
#define YXPACKAGE_H

#include <glib.h>

G_BEGIN_DECLS

/* Looks up key in the application's package.conf; of several assignments to
 * it the last counts. On success stores the value in *value and returns
 * TRUE; the string stays owned by the package library (do not free it) and
 * stays valid until the process ends. Returns FALSE, leaving *value
 * untouched, when the file is missing, unreadable or not text, or has no
 * such key, or when its value cannot be known without running the file.
 * May be called from any thread. */
gboolean yx_package_get(const gchar *key, gchar **value);

G_END_DECLS

#endif /* YXPACKAGE_H */
