// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

/* The switch of the failing service: a libzelmar.so.1 that forwards every
 * operation to a private copy of the virtual camera, numbers the calls and
 * fails the one it is armed for. */
#ifndef FAULT_SERVICE_H
#define FAULT_SERVICE_H

#include <glib.h>

G_BEGIN_DECLS

typedef enum {
    /* The call fails without doing anything and without an error. */
    FAULT_MODE_NO_ERROR,
    /* The call fails without doing anything, with an error. */
    FAULT_MODE_WITH_ERROR,
    /* The call does its work, then reports failure without an error; any
     * record it made is freed, as nothing is handed back after a failure. */
    FAULT_MODE_AFTER_WORK
} FaultMode;

/* The domain and code of the errors of FAULT_MODE_WITH_ERROR. */
#define FAULT_SERVICE_ERROR (g_quark_from_static_string("fault-service-error"))
#define FAULT_SERVICE_ERROR_INJECTED 1

/* Starts numbering the calls afresh from 1 and fails call `point` (0: none)
 * in the given mode. */
void fault_service_arm(guint point, FaultMode mode);

/* The number of calls since the last arming. */
guint fault_service_calls(void);

/* The name of the call that was failed, or NULL when none was. */
const gchar *fault_service_failed_operation(void);

/* The message of the errors of FAULT_MODE_WITH_ERROR. */
#define FAULT_SERVICE_MESSAGE "the service failed on request"

G_END_DECLS

#endif /* FAULT_SERVICE_H */
