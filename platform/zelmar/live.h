// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The live copy of the state, kept in the lock file beside the state file.
//
// Moves, queue requests and user-group registrations change the camera many
// times a second; replacing the state file for each would cost a new file,
// its rename and a sync, and reading its text back would cost every other
// process a parse. Instead the state file is replaced only when presets
// change (and synced then), and every change writes the rest of the state
// (the clock, the user groups with their registrations, the motion and the
// control queues) in a compact binary form into the lock file, in place.
// None of that needs to outlive a power cut: a registration belongs to a
// running process. The lock file holds a header, then that block somewhere
// after it. A new block goes where it does not overlap the current one, and
// only then does the header point to it, so that a process killed at any
// moment leaves the previous block in force.
//
// The header starts with a magic word that carries the block's version and
// names the state file the block goes with: its device, inode, modification
// time and size, and the hash of its text. A process that has parsed that
// text before takes its presets from memory, and the rest from the block.
// When the state file has been replaced by anyone since, or the header or
// the block does not check out (a power cut, an empty lock file, a block of
// an earlier version), the state file is read instead. A block of a version
// this camera does not know is refused and left alone.
#ifndef ZELMAR_SIM_LIVE_H
#define ZELMAR_SIM_LIVE_H

#include <string>

#include <glib.h>

#include "keyfile.h"
#include "state.h"

namespace zelmar_sim
{

struct LiveHeader {
    guint64 offset = 0; // of the block in the lock file
    guint64 length = 0;
    guint64 block_hash = 0;
    FileId follows;
    guint64 text_hash = 0; // of the state file's text; 0 without a state file
};

constexpr gsize LIVE_HEADER_SIZE = 80;
// The version of the block this camera writes; versions before it are
// known and read as no live copy at all.
constexpr int LIVE_VERSION = 3;

// The header's bytes, with a magic word at the start and a hash at the end.
std::string encode_live_header(const LiveHeader &header);

enum class LiveRead {
    ok,      // a whole header of this version: `out` holds it
    none,    // no header, a torn one, or one of an earlier version
    unknown, // a header of a version this camera does not know: `version`
};
LiveRead decode_live_header(const char *bytes, gsize length, LiveHeader &out, int &version);

guint64 live_hash(const char *data, gsize length);

// Where a block of `length` bytes goes without overlapping the current one
// (`current` NULL when there is none).
guint64 live_place(const LiveHeader *current, guint64 length);

// The block of a state: the clock, the user groups, then the axes, control
// queue and grant time of every channel.
std::string encode_live(const State &state);
// Puts what a block holds into `state`, whose presets are those of the
// state file the block follows. FALSE, with `state` as it was, for a block
// that is not of a valid state of this camera (a value out of range, a
// group that is not valid, a queued group that does not exist, another
// number of channels).
bool decode_live(const std::string &block, State &state);

} // namespace zelmar_sim

#endif
