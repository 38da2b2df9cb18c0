// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The records that cross a library boundary, pinned byte for byte: the
// service's status, limits, capability and preset records as the library
// reads them, and the status and limits records that the library hands to
// applications. Compiling this file is the test, on every architecture.
//
// Each record is pinned twice. First its offsets and sizes are the numbers
// below. Then its fields tile it: each starts where the one before ends, on a
// multiple of its own (element) width, and the record ends with its last
// field. A record that tiles this way has no padding under any ABI whose
// fixed-width types have their own width as size and at most that as
// alignment (ARM EABI aligns 64-bit values to 8 bytes, some 32-bit ABIs to
// 4), so a field whose layout would differ between architectures fails here
// on the build machine already.
#include <cstddef>
#include <limits>
#include <type_traits>

#include "yxptz.h"
#include "zelmar.h"

namespace
{

struct Field {
    std::size_t offset, size, unit; // as compiled
    std::size_t pinned_offset, pinned_size;
};

#define FIELD(Record, member, offset, size)                                                        \
    Field                                                                                          \
    {                                                                                              \
        offsetof(Record, member), sizeof(Record::member),                                          \
            sizeof(std::remove_all_extents_t<decltype(Record::member)>), offset, size              \
    }

template <std::size_t N>
constexpr bool pinned(const Field (&fields)[N], std::size_t record_size, std::size_t pinned_size)
{
    std::size_t end = 0;
    std::size_t widest = 1;
    for (const Field &f : fields) {
        if (f.offset != f.pinned_offset || f.size != f.pinned_size)
            return false;
        if (f.offset != end || f.offset % f.unit != 0)
            return false;
        end = f.offset + f.size;
        widest = f.unit > widest ? f.unit : widest;
    }
    return record_size == pinned_size && end == record_size && record_size % widest == 0;
}

// Word n of the service's status record is the 32-bit word at byte 4n; words
// 16 and 17 are one 8-byte field.
constexpr Field service_status[] = {
    FIELD(ZelmarPtzStatus, pan, 0, 4),          FIELD(ZelmarPtzStatus, pan_aux, 4, 4),
    FIELD(ZelmarPtzStatus, tilt, 8, 4),         FIELD(ZelmarPtzStatus, tilt_aux, 12, 4),
    FIELD(ZelmarPtzStatus, zoom, 16, 4),        FIELD(ZelmarPtzStatus, zoom_aux, 20, 4),
    FIELD(ZelmarPtzStatus, native_zoom, 24, 4), FIELD(ZelmarPtzStatus, h_fov, 28, 4),
    FIELD(ZelmarPtzStatus, v_fov, 32, 4),       FIELD(ZelmarPtzStatus, reserved, 36, 28),
    FIELD(ZelmarPtzStatus, aux, 64, 8),
};
static_assert(pinned(service_status, sizeof(ZelmarPtzStatus), 72));

constexpr Field service_limits[] = {
    FIELD(ZelmarPtzLimits, min_pan, 0, 4),   FIELD(ZelmarPtzLimits, max_pan, 4, 4),
    FIELD(ZelmarPtzLimits, min_tilt, 8, 4),  FIELD(ZelmarPtzLimits, max_tilt, 12, 4),
    FIELD(ZelmarPtzLimits, min_zoom, 16, 4), FIELD(ZelmarPtzLimits, max_zoom, 20, 4),
};
static_assert(pinned(service_limits, sizeof(ZelmarPtzLimits), 24));

// The capability mask is the first word.
constexpr Field service_capabilities[] = {
    FIELD(ZelmarPtzCapabilities, mask, 0, 4),
    FIELD(ZelmarPtzCapabilities, max_pan_speed, 4, 4),
    FIELD(ZelmarPtzCapabilities, max_tilt_speed, 8, 4),
    FIELD(ZelmarPtzCapabilities, max_zoom_speed, 12, 4),
};
static_assert(pinned(service_capabilities, sizeof(ZelmarPtzCapabilities), 16));

constexpr Field service_preset[] = {
    FIELD(ZelmarPreset, number, 0, 4), FIELD(ZelmarPreset, name, 4, 64),
    FIELD(ZelmarPreset, pan, 68, 4),   FIELD(ZelmarPreset, tilt, 72, 4),
    FIELD(ZelmarPreset, zoom, 76, 4),
};
static_assert(pinned(service_preset, sizeof(ZelmarPreset), 80));

constexpr Field status[] = {
    FIELD(YXPTZStatus, pan, 0, 4),   FIELD(YXPTZStatus, pan_aux, 4, 4),
    FIELD(YXPTZStatus, tilt, 8, 4),  FIELD(YXPTZStatus, tilt_aux, 12, 4),
    FIELD(YXPTZStatus, zoom, 16, 4), FIELD(YXPTZStatus, zoom_aux, 20, 4),
    FIELD(YXPTZStatus, aux, 24, 8),
};
static_assert(pinned(status, sizeof(YXPTZStatus), 32));

constexpr Field limits[] = {
    FIELD(YXPTZLimits, min_pan, 0, 4),   FIELD(YXPTZLimits, max_pan, 4, 4),
    FIELD(YXPTZLimits, min_tilt, 8, 4),  FIELD(YXPTZLimits, max_tilt, 12, 4),
    FIELD(YXPTZLimits, min_zoom, 16, 4), FIELD(YXPTZLimits, max_zoom, 20, 4),
};
static_assert(pinned(limits, sizeof(YXPTZLimits), 24));

// The service's single-precision values are IEEE 754 binary32 words.
static_assert(std::numeric_limits<gfloat>::is_iec559 && sizeof(gfloat) == 4);

} // namespace
