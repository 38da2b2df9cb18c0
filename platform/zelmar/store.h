// The state file: read and written by every process that uses the camera,
// under an advisory lock on a lock file beside it, and replaced atomically
// (temporary file, fsync, rename) so that no change and no preset is lost.
#ifndef ZELMAR_SIM_STORE_H
#define ZELMAR_SIM_STORE_H

#include <functional>
#include <string>

#include <glib.h>

#include "config.h"
#include "state.h"

namespace zelmar_sim
{

enum class Access { read, write };

// Works on the state at `now`; returns FALSE with an error to discard it.
using StateFn = std::function<gboolean(State &state, gint64 now, GError **error)>;

// Locks the state file (shared to read, exclusive to write), reads it (a
// fresh camera when there is none), runs `fn` and, for Access::write when fn
// succeeds, writes the state back. A corrupt or unreadable state file fails
// with ERROR_STATE naming it and is left untouched.
gboolean with_state(const Config &config, const std::string &path, Access access, const StateFn &fn,
                    GError **error);

// The default state file: $XDG_STATE_HOME, else ~/.local/state, then
// zelmar-sim/camera.state for the built-in configuration or
// zelmar-sim/camera-<digest of the configuration's path>.state.
std::string default_state_path(const char *config_path);

} // namespace zelmar_sim

#endif
