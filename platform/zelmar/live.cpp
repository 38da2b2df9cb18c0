#include "live.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zelmar_sim
{
namespace
{

constexpr char MAGIC[8] = {'Z', 'S', 'L', 'I', 'V', 'E', '2', '\n'};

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

// Reads a block's words in order, each checked against its range; after the
// first word out of range or past the end, `ok` is false for good.
class BlockReader
{
  public:
    explicit BlockReader(const std::string &block) : block_(block) {}

    bool ok() const { return ok_; }
    bool at_end() const { return at_ == block_.size(); }

    guint64 word(guint64 max = G_MAXUINT64)
    {
        guint64 v = 0;
        ok_ = ok_ && at_ + sizeof v <= block_.size();
        if (ok_)
            std::memcpy(&v, block_.data() + at_, sizeof v);
        at_ += sizeof v;
        ok_ = ok_ && v <= max;
        return ok_ ? v : 0;
    }
    gint64 time() { return static_cast<gint64>(word(MAX_TIME)); }
    double number()
    {
        const double v = std::bit_cast<double>(word());
        ok_ = ok_ && std::isfinite(v) && std::fabs(v) <= MAX_MAGNITUDE;
        return ok_ ? v : 0.0;
    }
    void check(bool condition) { ok_ = ok_ && condition; }

    Axis axis()
    {
        Axis a;
        a.mode = static_cast<Mode>(word(static_cast<guint64>(Mode::continuous)));
        a.origin = number();
        a.since = time();
        a.target = number();
        a.velocity = number();
        a.owner.pid = static_cast<gint32>(word(G_MAXINT32));
        a.owner.start = word(G_MAXINT64);
        check((a.mode != Mode::target || a.velocity > 0) &&
              (a.owner.pid != 0 || a.owner.start == 0));
        return a;
    }

  private:
    const std::string &block_;
    gsize at_ = 0;
    bool ok_ = true;
};

} // namespace

// FNV-1a: enough to tell a whole header or block from a torn one.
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
    for (guint64 v :
         {header.offset, header.length, header.block_hash, f.device, f.inode,
          static_cast<guint64>(f.mtime_ns), static_cast<guint64>(f.size), header.text_hash})
        put(out, v);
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
    h.block_hash = get(bytes, 2);
    h.follows = FileId{get(bytes, 3), get(bytes, 4), static_cast<gint64>(get(bytes, 5)),
                       static_cast<gint64>(get(bytes, 6))};
    h.text_hash = get(bytes, 7);
    if (h.offset < LIVE_HEADER_SIZE || h.offset > G_MAXINT32 || h.length > G_MAXINT32)
        return false;
    out = h;
    return true;
}

guint64 live_place(const LiveHeader *current, guint64 length)
{
    if (current == nullptr || LIVE_HEADER_SIZE + length <= current->offset)
        return LIVE_HEADER_SIZE;
    // After the current block, on an 8-byte boundary.
    return (current->offset + current->length + 7) / 8 * 8;
}

std::string encode_live_motion(const State &state)
{
    std::string out;
    const auto number = [&](double v) { put(out, std::bit_cast<guint64>(v)); };
    put(out, state.channels.size());
    for (const ChannelState &c : state.channels) {
        for (const Axis *a : {&c.pan, &c.tilt, &c.zoom}) {
            put(out, static_cast<guint64>(a->mode));
            number(a->origin);
            put(out, static_cast<guint64>(a->since));
            number(a->target);
            number(a->velocity);
            put(out, static_cast<guint64>(a->owner.pid));
            put(out, a->owner.start);
        }
        put(out, static_cast<guint64>(c.granted));
        put(out, c.queue.size());
        for (const QueueEntry &e : c.queue) {
            put(out, static_cast<guint64>(e.group_id));
            put(out, static_cast<guint64>(e.joined));
            put(out, static_cast<guint64>(e.last_poll));
        }
    }
    return out;
}

bool decode_live_motion(const std::string &block, State &state)
{
    BlockReader r(block);
    std::vector<ChannelState> motion(state.channels.size());
    r.check(r.word() == motion.size());
    for (ChannelState &c : motion) {
        c.pan = r.axis();
        c.tilt = r.axis();
        c.zoom = r.axis();
        c.granted = r.time();
        const guint64 queued = r.word(state.groups.size());
        for (guint64 i = 0; r.ok() && i < queued; i++) {
            const auto id = static_cast<gint32>(r.word(G_MAXINT32));
            const auto known = [&](const Group &g) { return g.id == id; };
            const auto queued_before = [&](const QueueEntry &e) { return e.group_id == id; };
            r.check(std::any_of(state.groups.begin(), state.groups.end(), known) &&
                    std::none_of(c.queue.begin(), c.queue.end(), queued_before));
            const gint64 joined = r.time();
            c.queue.push_back(QueueEntry{id, joined, r.time()});
        }
    }
    if (!r.ok() || !r.at_end())
        return false;
    for (size_t i = 0; i < motion.size(); i++) {
        ChannelState &c = state.channels[i];
        c.pan = motion[i].pan;
        c.tilt = motion[i].tilt;
        c.zoom = motion[i].zoom;
        c.queue = std::move(motion[i].queue);
        c.granted = motion[i].granted;
    }
    return true;
}

} // namespace zelmar_sim
