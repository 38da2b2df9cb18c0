// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "live.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zelmar_sim
{
namespace
{

// "ZSLIVE", the version as a digit, a newline.
constexpr char MAGIC[8] = {'Z', 'S', 'L', 'I', 'V', 'E', '0' + LIVE_VERSION, '\n'};
constexpr gsize VERSION_AT = 6;

// The header's fields in order, after the magic word and before the hash.
constexpr gsize FIELDS = 8;

// Appends the eight bytes of a word in the machine's own byte order; get() and BlockReader::word()
// copy them back the same way.
void put(std::string &out, guint64 v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Nothing is checked here: the caller must have made sure that the bytes reach as far as this
// word. Index FIELDS, 8, is the hash at byte 8 + 8 * 8 = 72.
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
    // Only a reference is kept, so the block must outlive the reader.
    explicit BlockReader(const std::string &block) : block_(block) {}

    bool ok() const { return ok_; }
    bool at_end() const { return at_ == block_.size(); }

    // Gives 0 once anything has failed, so callers can read on and ask ok() at the end; loops
    // bounded by a count from the block test ok() as they go.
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
    // A length word, then the bytes padded to a multiple of eight: a length of 5 takes 8 bytes, 8
    // takes 8, and 0 takes none. The padding is skipped without a look at its content.
    std::string string(gsize max)
    {
        const guint64 length = word(max);
        const gsize padded = (length + 7) / 8 * 8;
        ok_ = ok_ && at_ + padded <= block_.size();
        if (!ok_)
            return {};
        std::string out(block_.data() + at_, length);
        at_ += padded;
        return out;
    }
    Process process()
    {
        Process p;
        p.pid = static_cast<gint32>(word(G_MAXINT32));
        p.start = word(G_MAXINT64);
        return p;
    }

    // Words of a gint32 carry it sign-extended; anything else is refused.
    gint32 signed32()
    {
        // -1 is stored with all 64 bits set and passes; the word 0xFFFFFFFF reads as 4294967295
        // and is refused.
        const gint64 v = static_cast<gint64>(word());
        ok_ = ok_ && v >= G_MININT32 && v <= G_MAXINT32;
        return ok_ ? static_cast<gint32>(v) : 0;
    }

    Axis axis()
    {
        Axis a;
        // The bound is the highest enumerator, so a mode added after continuous has to become the
        // bound here.
        a.mode = static_cast<Mode>(word(static_cast<guint64>(Mode::continuous)));
        a.origin = number();
        a.since = time();
        a.target = number();
        a.velocity = number();
        a.owner = process();
        // A target with no speed would not be reached, and axis_moving() would go on reporting it
        // as moving; axis_move_to() jumps to the target instead. An owner without a pid must have
        // no start time either.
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

// FNV-1a over 64-bit words (the bytes of a last, partial word one by one):
// enough to tell a whole header or block from a torn one, at a few cycles a
// word.
guint64 live_hash(const char *data, gsize length)
{
    guint64 h = G_GUINT64_CONSTANT(14695981039346656037);
    const guint64 prime = G_GUINT64_CONSTANT(1099511628211);
    gsize i = 0;
    for (; i + sizeof(guint64) <= length; i += sizeof(guint64)) {
        guint64 word = 0;
        std::memcpy(&word, data + i, sizeof word);
        h = (h ^ word) * prime;
    }
    // The encoders here produce whole words, so this loop is for other input: 20 bytes are two
    // words and then four single bytes.
    for (; i < length; i++)
        h = (h ^ static_cast<unsigned char>(data[i])) * prime;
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

LiveRead decode_live_header(const char *bytes, gsize length, LiveHeader &out, int &version)
{
    static_assert(sizeof MAGIC + (FIELDS + 1) * sizeof(guint64) == LIVE_HEADER_SIZE);
    // The version is judged before the full length and the hash, because a header of another
    // version may differ in both.
    if (length < sizeof MAGIC || std::memcmp(bytes, MAGIC, VERSION_AT) != 0 ||
        bytes[sizeof MAGIC - 1] != '\n' || !g_ascii_isdigit(bytes[VERSION_AT]))
        return LiveRead::none;
    version = bytes[VERSION_AT] - '0';
    if (version < LIVE_VERSION)
        return LiveRead::none;
    if (version > LIVE_VERSION)
        return LiveRead::unknown;
    // The length test has to come first: get() would otherwise read past the bytes given.
    if (length < LIVE_HEADER_SIZE ||
        get(bytes, FIELDS) != live_hash(bytes, LIVE_HEADER_SIZE - sizeof(guint64)))
        return LiveRead::none;
    LiveHeader h;
    h.offset = get(bytes, 0);
    h.length = get(bytes, 1);
    h.block_hash = get(bytes, 2);
    h.follows = FileId{get(bytes, 3), get(bytes, 4), static_cast<gint64>(get(bytes, 5)),
                       static_cast<gint64>(get(bytes, 6))};
    h.text_hash = get(bytes, 7);
    // A block may not start inside the header, and the upper bounds keep offset + length far from
    // overflow in live_place().
    if (h.offset < LIVE_HEADER_SIZE || h.offset > G_MAXINT32 || h.length > G_MAXINT32)
        return LiveRead::none;
    out = h;
    return LiveRead::ok;
}

guint64 live_place(const LiveHeader *current, guint64 length)
{
    // With a current block at 80 of 200 bytes, a new one of 200 does not fit before it and goes to
    // 280; the next one ends at 80 + 200 = 280, just where the current one starts, and goes back
    // to 80. Blocks of equal size thus alternate between two places.
    if (current == nullptr || LIVE_HEADER_SIZE + length <= current->offset)
        return LIVE_HEADER_SIZE;
    // After the current block, on an 8-byte boundary.
    return (current->offset + current->length + 7) / 8 * 8;
}

// Each list is preceded by its count, and presets are left out. decode_live() reads the words in
// exactly this order, so a change here needs the same change there, and a new LIVE_VERSION to keep
// blocks of the old layout from being misread.
std::string encode_live(const State &state)
{
    std::string out;
    const auto number = [&](double v) { put(out, std::bit_cast<guint64>(v)); };
    const auto signed32 = [&](gint32 v) { put(out, static_cast<guint64>(static_cast<gint64>(v))); };
    const auto process = [&](const Process &p) {
        put(out, static_cast<guint64>(p.pid));
        put(out, p.start);
    };
    put(out, state.clock.manual ? 1 : 0);
    put(out, static_cast<guint64>(state.clock.time));
    put(out, static_cast<guint64>(state.next_group_id));
    put(out, state.groups.size());
    for (const Group &g : state.groups) {
        put(out, static_cast<guint64>(g.id));
        for (const gint32 v : {g.priority, g.poll_timeout, g.flags, g.control_timeout})
            signed32(v);
        put(out, static_cast<guint64>(g.users));
        put(out, g.name.size());
        out += g.name;
        // A name of 5 bytes gets 3 zero bytes; the outer % 8 keeps a name of 8 from getting 8
        // more, which string() would not skip.
        out.append((8 - g.name.size() % 8) % 8, '\0');
        put(out, g.holders.size());
        std::for_each(g.holders.begin(), g.holders.end(), process);
    }
    put(out, state.channels.size());
    for (const ChannelState &c : state.channels) {
        for (const Axis *a : {&c.pan, &c.tilt, &c.zoom}) {
            put(out, static_cast<guint64>(a->mode));
            number(a->origin);
            put(out, static_cast<guint64>(a->since));
            number(a->target);
            number(a->velocity);
            process(a->owner);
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

bool decode_live(const std::string &block, State &state)
{
    BlockReader r(block);
    // Everything is read into this copy first, and `state` is changed only when the whole block
    // has passed.
    State live;
    live.clock.manual = r.word(1) == 1;
    live.clock.time = r.time();
    live.next_group_id = static_cast<gint32>(r.word(G_MAXINT32));
    const guint64 groups = r.word(MAX_GROUPS);
    for (guint64 i = 0; r.ok() && i < groups; i++) {
        Group g;
        g.id = static_cast<gint32>(r.word(G_MAXINT32));
        g.priority = r.signed32();
        g.poll_timeout = r.signed32();
        g.flags = r.signed32();
        g.control_timeout = r.signed32();
        g.users = static_cast<gint32>(r.word(G_MAXINT32));
        g.name = r.string(MAX_NAME);
        const guint64 holders = r.word(static_cast<guint64>(MAX(g.users, 0)));
        for (guint64 h = 0; r.ok() && h < holders; h++)
            g.holders.push_back(r.process());
        // group_fault() is asked only about a group that was read whole, and `live` then holds
        // just the groups before it.
        r.check(r.ok() && group_fault(g, live).empty());
        live.groups.push_back(std::move(g));
    }
    // The number of channels comes from `state`, not from the block, which must agree with it.
    live.channels.resize(state.channels.size());
    r.check(r.word() == live.channels.size());
    for (ChannelState &c : live.channels) {
        c.pan = r.axis();
        c.tilt = r.axis();
        c.zoom = r.axis();
        c.granted = r.time();
        // A group may wait only once in a queue, so a queue cannot be longer than the list of
        // groups.
        const guint64 queued = r.word(live.groups.size());
        for (guint64 i = 0; r.ok() && i < queued; i++) {
            const auto id = static_cast<gint32>(r.word(G_MAXINT32));
            const auto known = [&](const Group &g) { return g.id == id; };
            const auto queued_before = [&](const QueueEntry &e) { return e.group_id == id; };
            r.check(std::any_of(live.groups.begin(), live.groups.end(), known) &&
                    std::none_of(c.queue.begin(), c.queue.end(), queued_before));
            const gint64 joined = r.time();
            c.queue.push_back(QueueEntry{id, joined, r.time()});
        }
    }
    if (!r.ok() || !r.at_end())
        return false;
    state.clock = live.clock;
    state.next_group_id = live.next_group_id;
    state.groups = std::move(live.groups);
    // Copied field by field because the presets in state.channels have to stay; replacing the
    // whole channel would drop them.
    for (size_t i = 0; i < live.channels.size(); i++) {
        ChannelState &c = state.channels[i];
        ChannelState &from = live.channels[i];
        c.pan = from.pan;
        c.tilt = from.tilt;
        c.zoom = from.zoom;
        c.queue = std::move(from.queue);
        c.granted = from.granted;
    }
    return true;
}

} // namespace zelmar_sim
