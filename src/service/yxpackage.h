/* The application-package interface, libyxpackage.so.1: reads the calling
 * application's package.conf. */
#ifndef YXPACKAGE_H
#define YXPACKAGE_H

#include <glib.h>

G_BEGIN_DECLS

/* Looks up key in the application's package.conf. On success stores the
 * value in *value and returns TRUE; the string stays owned by the package
 * library (do not free it) and stays valid until the process ends. Returns
 * FALSE, leaving *value untouched, when the file is missing or unreadable or
 * has no such key. */
gboolean yx_package_get(const gchar *key, gchar **value);

G_END_DECLS

#endif /* YXPACKAGE_H */
