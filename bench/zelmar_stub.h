// The benchmark's service stub: what the preset query hands back.
#ifndef ZELMAR_STUB_H
#define ZELMAR_STUB_H

#include "zelmar.h"

// The entries (not owned) that every later zelmar_query_presets() copies
// into the array it hands back.
void zelmar_stub_set_presets(ZelmarPreset **presets, guint16 count);

#endif
