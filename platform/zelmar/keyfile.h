// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Reading a key file from disk, the one way for the state file and the
// configuration: a regular file opened without blocking (a FIFO or a device
// at the path is refused, not waited on), its size checked before anything
// is read, text without NUL bytes, loaded into a GKeyFile; and the lookups
// both readers make.
#ifndef ZELMAR_SIM_KEYFILE_H
#define ZELMAR_SIM_KEYFILE_H

#include <set>
#include <string>

#include <glib.h>
#include <sys/stat.h>

#include "error.h"

namespace zelmar_sim
{

// Which file was read: device, inode, modification time and size; all 0
// for a file not yet made.
struct FileId {
    guint64 device = 0;
    guint64 inode = 0;
    gint64 mtime_ns = 0;
    gint64 size = 0;

    bool operator==(const FileId &) const = default;
};

FileId file_id(const struct stat &st);

// How one kind of file is read and named in messages.
struct FileKind {
    const char *what;  // "the state file", "the camera configuration"
    gsize max_size;    // bytes
    ErrorCode code;    // of every error
    bool follow_links; // false: a symbolic link at the path is refused
};

// Reads the whole file at `path`. A missing file sets `missing` and
// succeeds; anything that is not a regular file of at most kind.max_size
// bytes, a link where links are refused, or a failure to read fails with an
// error that names the file.
gboolean read_file_text(const std::string &path, const FileKind &kind, std::string &text,
                        FileId &id, bool &missing, GError **error);

// Loads `length` bytes of `text` into `file`; a NUL byte or a syntax error fails with what is
// wrong (the caller names the file).
gboolean load_key_file(GKeyFile *file, const char *text, gsize length, GError **error);

// The value of a key as written, or FALSE when the key is absent.
bool key_value(GKeyFile *file, const std::string &group, const char *key, std::string &out);

// The first key of `group` that is not in `known`, or "" when there is none.
std::string unknown_key(GKeyFile *file, const std::string &group,
                        const std::set<std::string> &known);

} // namespace zelmar_sim

#endif
