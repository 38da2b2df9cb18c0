// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A PTZ service that answers every call at once with success, on one channel,
// and allocates nothing but what it hands back: the status, limits and
// capability records, and the array of the preset query. The benchmarks and
// the allocation test load it as their libzelmar.so.1.
#ifndef ZELMAR_STUB_H
#define ZELMAR_STUB_H

#include <cstddef>

#include "zelmar.h"

namespace zelmar_stub
{

// The entries (not owned) that every later zelmar_query_presets() copies
// into the array it hands back; none at first.
void set_presets(ZelmarPreset **presets, guint16 count);

// Records handed back so far (each one g_malloc block), and calls made.
std::size_t records_handed_out();
std::size_t calls();

} // namespace zelmar_stub

#endif
