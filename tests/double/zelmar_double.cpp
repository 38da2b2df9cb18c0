// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "zelmar_double.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace zelmar_double
{
namespace
{

// Answers the zelmar_* operations from scripted replies and keeps a record of the calls. The C
// functions pass their own name and arguments to answer(), which records them, takes the oldest
// queued reply or else the standing one, and sets the scripted error. The C function then writes
// the reply's out-values and returns its result. Replies are looked up by the exact function name,
// so one filed under another spelling is not used. Replies and calls are globals behind one mutex
// and last until reset().
struct Script {
    Reply standing;
    std::deque<Reply> queued;
};

// Guards both scripts and recorded. It is not recursive, so a function that holds it must not call
// another one here that takes it.
std::mutex lock;
// The transparent std::less<> lets find() take a string_view without building a std::string first.
std::map<std::string, Script, std::less<>> scripts;
std::vector<Call> recorded;

// The reply for an operation that no test has scripted. Starting from a plain success, it adds
// what a caller needs to go on: without the value or the record, the caller's out-pointer would be
// left unwritten.
Reply default_reply(std::string_view op)
{
    Reply r;
    if (op == "zelmar_add_user_group")
        r.value = 0;
    else if (op == "zelmar_get_ptz_driver_capabilities")
        r.with_record(ZelmarPtzCapabilities{0x3FF, 0, 0, 0});
    else if (op == "zelmar_get_ptz_status")
        r.with_record(ZelmarPtzStatus{});
    else if (op == "zelmar_get_ptz_limits")
        r.with_record(ZelmarPtzLimits{});
    else if (op == "zelmar_get_num_video_channels")
        r.result = 1;
    return r;
}

// An argument of an operation, recorded as a word and, for strings, a copy.
struct Arg {
    gint64 word;
    // Two levels: the outer optional says whether the argument is a string at all, the inner one
    // is empty when that string was NULL.
    std::optional<std::optional<std::string>> text;

    // Implicit, like the other constructors, so that the C functions can list their arguments in
    // plain braces.
    Arg(gint64 w) : word(w) {}
    Arg(const gchar *s) : word(reinterpret_cast<std::intptr_t>(s))
    {
        // Both branches give an optional<string>, so a NULL still sets the outer level. Assigning
        // a bare nullopt would clear it, and answer() would leave the NULL out of the strings,
        // shifting those after it.
        text = s != nullptr ? std::optional<std::string>(s) : std::nullopt;
    }
    // Takes the pointers that are not const gchar *, such as out-parameters and user data. Only
    // the address is kept, not what it points to.
    template <typename T>
    Arg(T *p) : word(reinterpret_cast<std::intptr_t>(p))
    {
    }
};

// Records the call, picks its reply and sets the service error it scripts.
Reply answer(std::string_view op, std::initializer_list<Arg> args, GError **error)
{
    // Held to the end, so that recording a call and taking its reply are one step and two threads
    // cannot take the same one-shot reply.
    std::lock_guard<std::mutex> guard(lock);
    Call call;
    call.op = std::string(op);
    for (const Arg &a : args) {
        call.words.push_back(a.word);
        // Strings have their own list besides words, so their indexes differ: in
        // zelmar_create_preset_name the name is words[3] but strings[1], after the group.
        if (a.text)
            call.strings.push_back(*a.text);
    }
    call.error_slot_null = error == nullptr;
    // Read before the scripted error is set below, so it shows the slot as the caller passed it. A
    // NULL slot counts as empty too.
    call.error_slot_empty = error == nullptr || *error == nullptr;
    recorded.push_back(std::move(call));

    auto it = scripts.find(op);
    if (it == scripts.end())
        it = scripts.emplace(std::string(op), Script{default_reply(op), {}}).first;
    Reply reply = it->second.standing;
    // One-shot replies go out first in, first out. With two queued, the third call gets the
    // standing reply again.
    if (!it->second.queued.empty()) {
        reply = std::move(it->second.queued.front());
        it->second.queued.pop_front();
    }
    // The error depends on the reply's message alone, not on its result, so a test can script a
    // failure without an error or a success with one.
    if (reply.error && error != nullptr)
        g_set_error_literal(error, g_quark_from_static_string("zelmar-double"), 1,
                            reply.error->c_str());
    return reply;
}

// Each call gets its own copy, which the caller releases with g_free. The bytes are not checked
// against T, so the record scripted for an operation must be of that operation's type.
template <typename T>
void hand_record(const Reply &reply, T **out)
{
    if (reply.record && out != nullptr)
        *out = static_cast<T *>(g_memdup2(reply.record->data(), reply.record->size()));
}

} // namespace

// Clearing is enough to restore the defaults, as answer() and push_reply() build them again on
// first use. Queued replies that were not used go as well.
void reset()
{
    std::lock_guard<std::mutex> guard(lock);
    scripts.clear();
    recorded.clear();
}

// Replaces the standing reply only; one-shot replies already queued are still answered first.
void set_reply(std::string_view op, Reply reply)
{
    std::lock_guard<std::mutex> guard(lock);
    scripts[std::string(op)].standing = std::move(reply);
}

void push_reply(std::string_view op, Reply reply)
{
    std::lock_guard<std::mutex> guard(lock);
    // An unknown operation gets its default as standing reply before the one-shot is queued.
    // Otherwise, after one pushed failure of zelmar_add_user_group, the next call would succeed
    // without writing a group id.
    auto it = scripts.find(op);
    if (it == scripts.end())
        it = scripts.emplace(std::string(op), Script{default_reply(op), {}}).first;
    it->second.queued.push_back(std::move(reply));
}

// Returns a copy, so the caller can go through it while further calls are recorded.
std::vector<Call> calls()
{
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

std::vector<Call> calls_of(std::string_view op)
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Call> out;
    for (const Call &c : recorded)
        if (c.op == op)
            out.push_back(c);
    return out;
}

// Takes no lock itself, since calls_of() does and a second lock on the same thread would hang.
std::size_t count(std::string_view op)
{
    return calls_of(op).size();
}

} // namespace zelmar_double

using zelmar_double::answer;
using zelmar_double::hand_record;

extern "C" {

gboolean zelmar_init(void)
{
    return answer(__func__, {}, nullptr).result;
}

gboolean zelmar_cleanup(void)
{
    return answer(__func__, {}, nullptr).result;
}

gint zelmar_get_num_video_channels(void)
{
    return answer(__func__, {}, nullptr).result;
}

// The id found at group_id is recorded as an extra word after its address, because the reply may
// overwrite it: words[5] is the address, words[6] the incoming id and words[7] the error slot.
gboolean zelmar_add_user_group(const gchar *name, gint32 priority, gint32 poll_timeout,
                               gint32 flags, gint32 control_timeout, gint32 *group_id,
                               GError **error)
{
    auto r = answer(__func__,
                    {name, priority, poll_timeout, flags, control_timeout, group_id,
                     group_id != nullptr ? *group_id : 0, error},
                    error);
    if (r.value && group_id != nullptr)
        *group_id = static_cast<gint32>(*r.value);
    return r.result;
}

gboolean zelmar_remove_user_group(gint32 group_id, GError **error)
{
    return answer(__func__, {group_id, error}, error).result;
}

// The three outputs are written together or not at all: {2, 30, 5} sets position 2, time 30 and
// poll time 5, while a list of another length leaves them as they were.
gboolean zelmar_queue(gint channel, const gchar *group, gint32 reserved, gint32 request,
                      gint32 *queue_pos, gint32 *time_to_pos_one, gint32 *poll_time, GError **error)
{
    auto r = answer(
        __func__, {channel, group, reserved, request, queue_pos, time_to_pos_one, poll_time, error},
        error);
    if (r.queue_outs && r.queue_outs->size() == 3) {
        *queue_pos = (*r.queue_outs)[0];
        *time_to_pos_one = (*r.queue_outs)[1];
        *poll_time = (*r.queue_outs)[2];
    }
    return r.result;
}

// The list must keep the order of the parameters, as tests find an argument by its place: the
// first is words[0], so w17 is words[16] and the error slot words[34].
gboolean zelmar_move_ptz_ext(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                             ZelmarFixed pan, ZelmarFixed pan2, gint32 pan3, gint32 pan_kind,
                             ZelmarFixed tilt, ZelmarFixed tilt2, gint32 tilt3, gint32 tilt_kind,
                             ZelmarFixed zoom, ZelmarFixed zoom2, gint32 zoom3, gint32 zoom_kind,
                             ZelmarFixed w17, ZelmarFixed w18, gint32 w19, gint32 w20,
                             ZelmarFixed w21, ZelmarFixed w22, gint32 w23, gint32 w24,
                             ZelmarFixed w25, ZelmarFixed w26, gint32 w27, gint32 w28,
                             ZelmarFixed speed, ZelmarFixed w30, gint32 w31, gint32 cont_arg,
                             gint32 w33, gint32 w34, GError **error)
{
    return answer(__func__, {invoke_type, channel,   group, reserved, pan,       pan2, pan3,
                             pan_kind,    tilt,      tilt2, tilt3,    tilt_kind, zoom, zoom2,
                             zoom3,       zoom_kind, w17,   w18,      w19,       w20,  w21,
                             w22,         w23,       w24,   w25,      w26,       w27,  w28,
                             speed,       w30,       w31,   cont_arg, w33,       w34,  error},
                  error)
        .result;
}

gboolean zelmar_get_ptz_status(gint channel, ZelmarPtzStatus **status, GError **error)
{
    auto r = answer(__func__, {channel, status, error}, error);
    hand_record(r, status);
    return r.result;
}

gboolean zelmar_get_ptz_limits(gint channel, ZelmarPtzLimits **limits, GError **error)
{
    auto r = answer(__func__, {channel, limits, error}, error);
    hand_record(r, limits);
    return r.result;
}

gboolean zelmar_get_ptz_driver_capabilities(gint channel, ZelmarPtzCapabilities **caps,
                                            GError **error)
{
    auto r = answer(__func__, {channel, caps, error}, error);
    hand_record(r, caps);
    return r.result;
}

// The default reply has no value, so *is_moving keeps what the caller put there until a test
// scripts one.
gboolean zelmar_is_ptz_moving(gint channel, gboolean *is_moving, GError **error)
{
    auto r = answer(__func__, {channel, is_moving, error}, error);
    if (r.value && is_moving != nullptr)
        *is_moving = static_cast<gboolean>(*r.value);
    return r.result;
}

// Without a scripted value *number is not written, even though the call succeeds by default.
gboolean zelmar_create_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, gint32 *number, GError **error)
{
    auto r = answer(__func__, {channel, group, reserved, name, number, error}, error);
    if (r.value && number != nullptr)
        *number = static_cast<gint32>(*r.value);
    return r.result;
}

gboolean zelmar_remove_preset_number(gint channel, const gchar *group, gint32 reserved,
                                     gint32 number, GError **error)
{
    return answer(__func__, {channel, group, reserved, number, error}, error).result;
}

gboolean zelmar_remove_preset_name(gint channel, const gchar *group, gint32 reserved,
                                   const gchar *name, GError **error)
{
    return answer(__func__, {channel, group, reserved, name, error}, error).result;
}

gboolean zelmar_set_preset_number(gint channel, const gchar *group, gint32 reserved, gint32 number,
                                  gint32 preset_arg, GError **error)
{
    return answer(__func__, {channel, group, reserved, number, preset_arg, error}, error).result;
}

gboolean zelmar_set_preset_name(gint channel, const gchar *group, gint32 reserved,
                                const gchar *name, gint32 preset_arg, GError **error)
{
    return answer(__func__, {channel, group, reserved, name, preset_arg, error}, error).result;
}

// The callback is recorded as an address and not called, here and in the other two goto
// operations.
gboolean zelmar_goto_preset_number(gint32 invoke_type, gint channel, const gchar *group,
                                   gint32 reserved, gint32 number, ZelmarFixed speed,
                                   ZelmarCallback callback, gpointer user_data, GError **error)
{
    return answer(__func__,
                  {invoke_type, channel, group, reserved, number, speed,
                   reinterpret_cast<gpointer>(callback), user_data, error},
                  error)
        .result;
}

gboolean zelmar_goto_preset_name(gint32 invoke_type, gint channel, const gchar *group,
                                 gint32 reserved, const gchar *name, ZelmarFixed speed,
                                 ZelmarCallback callback, gpointer user_data, GError **error)
{
    return answer(__func__,
                  {invoke_type, channel, group, reserved, name, speed,
                   reinterpret_cast<gpointer>(callback), user_data, error},
                  error)
        .result;
}

gboolean zelmar_goto_home(gint32 invoke_type, gint channel, const gchar *group, gint32 reserved,
                          ZelmarFixed speed, ZelmarCallback callback, gpointer user_data,
                          GError **error)
{
    return answer(__func__,
                  {invoke_type, channel, group, reserved, speed,
                   reinterpret_cast<gpointer>(callback), user_data, error},
                  error)
        .result;
}

// The array is new for each call and ends with a NULL entry, but the entries are the reply's own
// pointers. Entries that the caller frees therefore belong in a one-shot reply, as a standing one
// would hand them out again.
gboolean zelmar_query_presets(gint channel, const gchar *group, gint32 reserved, gint32 query_arg,
                              ZelmarPreset ***presets, guint16 *count, GError **error)
{
    auto r = answer(__func__, {channel, group, reserved, query_arg, presets, count, error}, error);
    if (presets != nullptr && !r.presets_array_null) {
        auto **array = g_new0(ZelmarPreset *, r.presets.size() + 1);
        for (std::size_t i = 0; i < r.presets.size(); ++i)
            array[i] = static_cast<ZelmarPreset *>(r.presets[i]);
        *presets = array;
    }
    // Written even when the array is withheld, and free to disagree with it: two entries with a
    // scripted count of 5 report 5.
    if (count != nullptr)
        *count = r.count ? *r.count : static_cast<guint16>(r.presets.size());
    return r.result;
}

} // extern "C"
