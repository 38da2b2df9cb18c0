// The live copy of the state, kept in the lock file beside the state file.
//
// Moves and queue requests change the camera many times a second; replacing
// the state file for each would cost a new file and its rename. Instead the
// latest state's text is written into the lock file in place, and the state
// file is replaced only when presets or user groups change (and synced then).
// The lock file holds a header, then the text somewhere after it. A new text
// goes where it does not overlap the current one, and only then does the
// header point to it, so that a process killed at any moment leaves the
// previous text in force. The header names the state file the text follows
// (its device, inode, modification time and size): when that file has been
// replaced by anyone since, or the header or the text does not check out (a
// power cut, an empty lock file), the state file is read instead.
#ifndef ZELMAR_SIM_LIVE_H
#define ZELMAR_SIM_LIVE_H

#include <string>

#include <glib.h>
#include <sys/stat.h>

namespace zelmar_sim
{

// Which state file a live text follows; all 0 for a state file not yet made.
struct FileId {
    guint64 device = 0;
    guint64 inode = 0;
    gint64 mtime_ns = 0;
    gint64 size = 0;

    bool operator==(const FileId &) const = default;
};

FileId file_id(const struct stat &st);

struct LiveHeader {
    guint64 offset = 0; // of the text in the lock file
    guint64 length = 0;
    guint64 text_hash = 0;
    FileId follows;
};

constexpr gsize LIVE_HEADER_SIZE = 80;

// The header's bytes, with a magic word at the start and a hash at the end.
std::string encode_live_header(const LiveHeader &header);
// FALSE for anything but the bytes of a whole, unchanged header.
bool decode_live_header(const char *bytes, gsize length, LiveHeader &out);

guint64 live_hash(const char *data, gsize length);

// Where a text of `length` bytes goes without overlapping the current one
// (`current` NULL when there is none).
guint64 live_place(const LiveHeader *current, guint64 length);

} // namespace zelmar_sim

#endif
