// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A scriptable stand-in for the PTZ service, built as a test-only
// libzelmar.so.1. Every operation answers with the reply scripted for it and
// records the call with all of its arguments.
#ifndef ZELMAR_DOUBLE_H
#define ZELMAR_DOUBLE_H

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

#include "zelmar.h"

namespace zelmar_double
{

// What one call answers.
struct Reply {
    // The operation's result (for zelmar_get_num_video_channels, the count).
    gint result = TRUE;
    // The message of the service error to set, or none.
    std::optional<std::string> error;
    // The single out-value: group id, moving flag or new preset number.
    std::optional<gint64> value;
    // Written through the three pointers of zelmar_queue, when set.
    std::optional<std::vector<gint32>> queue_outs;
    // The record handed back (status, limits, capabilities) as a g_malloc
    // copy, whatever the result; none when unset.
    std::optional<std::vector<guint8>> record;
    // zelmar_query_presets: the entries handed back, and whether the array
    // pointer is left NULL. `count`, when set, overrides the entry count.
    std::vector<gpointer> presets;
    bool presets_array_null = false;
    std::optional<guint16> count;

    template <typename T>
    Reply &with_record(const T &r)
    {
        std::vector<guint8> bytes(sizeof(T));
        std::memcpy(bytes.data(), &r, sizeof(T));
        record = std::move(bytes);
        return *this;
    }
    static Reply failure(std::optional<std::string> message = std::nullopt)
    {
        Reply r;
        r.result = FALSE;
        r.error = std::move(message);
        return r;
    }
};

// One recorded call.
struct Call {
    std::string op;
    // Every argument in order, as a 64-bit word (pointers as addresses).
    std::vector<gint64> words;
    // Copies of the string arguments, in order (nullopt for NULL).
    std::vector<std::optional<std::string>> strings;
    // Whether the error slot was NULL, and whether it held NULL at the call.
    bool error_slot_null = true;
    bool error_slot_empty = true;
};

// Forgets every reply and call; the standing replies become the defaults: one
// channel, every call succeeds, group id 0, capability mask 0x3FF, zeroed
// status and limits records, no presets.
void reset();

// The standing reply of `op` (a zelmar_* name), answered whenever no one-shot
// reply is queued.
void set_reply(std::string_view op, Reply reply);

// Queues a one-shot reply for the next call of `op`.
void push_reply(std::string_view op, Reply reply);

std::vector<Call> calls();
std::vector<Call> calls_of(std::string_view op);
std::size_t count(std::string_view op);

} // namespace zelmar_double

#endif
