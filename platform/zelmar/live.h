// The live copy of the state, kept in the lock file beside the state file.
//
// Moves and queue requests change the camera many times a second; replacing
// the state file for each would cost a new file and its rename, and reading
// its text back would cost every other process a parse. Instead the state
// file is replaced only when presets or user groups change (and synced
// then), and every change writes the motion and the control queues (all
// that changes without presets or groups) in a compact binary form into the
// lock file, in place. The lock file holds a header, then that block
// somewhere after it. A new block goes where it does not overlap the current
// one, and only then does the header point to it, so that a process killed
// at any moment leaves the previous block in force.
//
// The header names the state file the block goes with: its device, inode,
// modification time and size, and the hash of its text. A process that has
// parsed that text before takes its presets and groups from memory, and the
// rest from the block. When the state file has been replaced by anyone
// since, or the header or the block does not check out (a power cut, an
// empty lock file), the state file is read instead.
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

// The header's bytes, with a magic word at the start and a hash at the end.
std::string encode_live_header(const LiveHeader &header);
// FALSE for anything but the bytes of a whole, unchanged header.
bool decode_live_header(const char *bytes, gsize length, LiveHeader &out);

guint64 live_hash(const char *data, gsize length);

// Where a block of `length` bytes goes without overlapping the current one
// (`current` NULL when there is none).
guint64 live_place(const LiveHeader *current, guint64 length);

// The block of a state: the axes, control queue and grant time of every
// channel.
std::string encode_live_motion(const State &state);
// Puts the motion and queues of a block into `state`, whose groups are those
// of the state file the block follows. FALSE, with `state` as it was, for a
// block that is not of a valid state of this camera (a value out of range, a
// queued group that does not exist, another number of channels).
bool decode_live_motion(const std::string &block, State &state);

} // namespace zelmar_sim

#endif
