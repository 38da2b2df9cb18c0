// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "keyfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "fd.h"

namespace zelmar_sim
{

// Reads whole files within the limits of a FileKind and parses and queries key-file text.
// read_file_text delivers the bytes with a FileId, load_key_file turns text into a GKeyFile, and
// key_value and unknown_key look into that. A FileId joins device, inode, size and the
// modification time in nanoseconds: 2 s and 5 ns become 2000000005.
FileId file_id(const struct stat &st)
{
    return FileId{static_cast<guint64>(st.st_dev), static_cast<guint64>(st.st_ino),
                  static_cast<gint64>(st.st_mtim.tv_sec) * G_GINT64_CONSTANT(1000000000) +
                      st.st_mtim.tv_nsec,
                  static_cast<gint64>(st.st_size)};
}

// A file that does not exist is a success with `missing` set, and `text` and `id` are left
// untouched, so callers must look at `missing` first.
gboolean read_file_text(const std::string &path, const FileKind &kind, std::string &text,
                        FileId &id, bool &missing, GError **error)
{
    const char *name = path.c_str();
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type is
    // checked afterwards on the open descriptor.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (kind.follow_links ? 0 : O_NOFOLLOW);
    Fd file(open(name, flags));
    missing = file.fd < 0 && errno == ENOENT;
    if (missing)
        return TRUE;
    if (file.fd < 0 && errno == ELOOP && !kind.follow_links) {
        g_autofree gchar *target = g_file_read_link(name, nullptr);
        fail(error, kind.code,
             "%s %s is a symbolic link (to %s); the camera neither reads nor writes through "
             "one: name the file itself",
             kind.what, name, target != nullptr ? target : "?");
        return FALSE;
    }
    struct stat st {
    };
    if (file.fd < 0 || fstat(file.fd, &st) != 0) {
        fail(error, kind.code, "cannot read %s %s: %s", kind.what, name, g_strerror(errno));
        return FALSE;
    }
    if (!S_ISREG(st.st_mode) || static_cast<guint64>(st.st_size) > kind.max_size) {
        // Limits under 1 MiB are shown in KiB: 65536 >> 20 is 0, so the message says 64 KiB.
        const gsize mib = kind.max_size >> 20;
        fail(error, kind.code, "%s %s is not a regular file of at most %zu %s", kind.what, name,
             mib > 0 ? mib : kind.max_size >> 10, mib > 0 ? "MiB" : "KiB");
        return FALSE;
    }
    // The size may change under a writer that does not replace the file
    // whole: never more than the limit is read.
    if (!pread_all(file.fd, text, static_cast<size_t>(st.st_size), 0)) {
        fail(error, kind.code, "cannot read %s %s: %s", kind.what, name, g_strerror(errno));
        return FALSE;
    }
    // Taken from the fstat before the read, so a change made meanwhile is not recorded as already
    // seen.
    id = file_id(st);
    return TRUE;
}

gboolean load_key_file(GKeyFile *file, const char *text, gsize length, GError **error)
{
    if (std::memchr(text, '\0', length) != nullptr) {
        fail(error, ERROR_STATE, "it holds binary data");
        return FALSE;
    }
    g_autoptr(GError) parse_error = nullptr;
    if (!g_key_file_load_from_data(file, text, length, G_KEY_FILE_NONE, &parse_error)) {
        fail(error, ERROR_STATE, "%s", parse_error->message);
        return FALSE;
    }
    return TRUE;
}

bool key_value(GKeyFile *file, const std::string &group, const char *key, std::string &out)
{
    // The raw value, with escape sequences not decoded. A missing group or key gives false and
    // leaves `out` alone.
    g_autofree gchar *raw = g_key_file_get_value(file, group.c_str(), key, nullptr);
    if (raw == nullptr)
        return false;
    out = raw;
    return true;
}

std::string unknown_key(GKeyFile *file, const std::string &group,
                        const std::set<std::string> &known)
{
    // A missing group gives null here, and so the same empty result as a group whose keys are all
    // known.
    g_auto(GStrv) keys = g_key_file_get_keys(file, group.c_str(), nullptr, nullptr);
    for (int i = 0; keys != nullptr && keys[i] != nullptr; i++) {
        if (known.count(keys[i]) == 0)
            return keys[i];
    }
    return {};
}

} // namespace zelmar_sim
