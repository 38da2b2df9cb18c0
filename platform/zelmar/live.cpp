#include "live.h"

#include <cstring>

namespace zelmar_sim
{
namespace
{

constexpr char MAGIC[8] = {'Z', 'S', 'L', 'I', 'V', 'E', '1', '\n'};

// The header's fields in order, after the magic word and before the hash.
constexpr gsize FIELDS = 8;

void put(std::string &out, guint64 v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

guint64 get(const char *bytes, gsize index)
{
    guint64 v = 0;
    std::memcpy(&v, bytes + sizeof MAGIC + index * sizeof v, sizeof v);
    return v;
}

} // namespace

FileId file_id(const struct stat &st)
{
    return FileId{static_cast<guint64>(st.st_dev), static_cast<guint64>(st.st_ino),
                  static_cast<gint64>(st.st_mtim.tv_sec) * G_GINT64_CONSTANT(1000000000) +
                      st.st_mtim.tv_nsec,
                  static_cast<gint64>(st.st_size)};
}

// FNV-1a: enough to tell a whole text from a torn one.
guint64 live_hash(const char *data, gsize length)
{
    guint64 h = G_GUINT64_CONSTANT(14695981039346656037);
    for (gsize i = 0; i < length; i++) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= G_GUINT64_CONSTANT(1099511628211);
    }
    return h;
}

std::string encode_live_header(const LiveHeader &header)
{
    std::string out(MAGIC, sizeof MAGIC);
    const FileId &f = header.follows;
    for (guint64 v : {header.offset, header.length, header.text_hash, f.device, f.inode,
                      static_cast<guint64>(f.mtime_ns), static_cast<guint64>(f.size)})
        put(out, v);
    put(out, 0); // spare
    put(out, live_hash(out.data(), out.size()));
    return out;
}

bool decode_live_header(const char *bytes, gsize length, LiveHeader &out)
{
    static_assert(sizeof MAGIC + (FIELDS + 1) * sizeof(guint64) == LIVE_HEADER_SIZE);
    if (length < LIVE_HEADER_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0 ||
        get(bytes, FIELDS) != live_hash(bytes, LIVE_HEADER_SIZE - sizeof(guint64)))
        return false;
    LiveHeader h;
    h.offset = get(bytes, 0);
    h.length = get(bytes, 1);
    h.text_hash = get(bytes, 2);
    h.follows = FileId{get(bytes, 3), get(bytes, 4), static_cast<gint64>(get(bytes, 5)),
                       static_cast<gint64>(get(bytes, 6))};
    if (h.offset < LIVE_HEADER_SIZE || h.offset > G_MAXINT32 || h.length > G_MAXINT32)
        return false;
    out = h;
    return true;
}

guint64 live_place(const LiveHeader *current, guint64 length)
{
    if (current == nullptr || LIVE_HEADER_SIZE + length <= current->offset)
        return LIVE_HEADER_SIZE;
    // After the current text, on an 8-byte boundary.
    return (current->offset + current->length + 7) / 8 * 8;
}

} // namespace zelmar_sim
