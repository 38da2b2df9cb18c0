// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The preset query from 10 entries to the most a 16-bit count allows,
// against what the service's side costs alone: copying the array of entries.
#include <vector>

#include <benchmark/benchmark.h>

#include "control_queue/control_queue.h"
#include "yxptz.h"
#include "zelmar_stub.h"

namespace
{

constexpr int MAX_ENTRIES = G_MAXUINT16;

// Entries the stub hands out; the list takes them over, the benchmark keeps
// them.
std::vector<ZelmarPreset> &entries()
{
    static std::vector<ZelmarPreset> all(MAX_ENTRIES);
    return all;
}

std::vector<ZelmarPreset *> pointers(int n)
{
    std::vector<ZelmarPreset *> out;
    for (int i = 0; i < n; ++i)
        out.push_back(&entries()[i]);
    return out;
}

// The library's query: the service's array copied, then turned into a list.
void BM_QueryPresets(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    auto array = pointers(n);
    zelmar_stub::set_presets(array.data(), static_cast<guint16>(n));
    gchar name[] = "bench";
    YXPTZControlQueueGroup group{name, 0};
    if (!yx_ptz_preset_handler_create(nullptr)) {
        state.SkipWithError("no preset handler");
        return;
    }
    for (auto _ : state) {
        GList *list = yx_ptz_preset_handler_query_presets(&group, 1, 0, nullptr);
        benchmark::DoNotOptimize(list);
        g_list_free(list);
    }
    yx_ptz_preset_handler_destroy(nullptr);
    state.SetItemsProcessed(state.iterations() * n);
}

// The service's side alone: the array copied and freed.
void BM_CopyEntries(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    auto array = pointers(n);
    for (auto _ : state) {
        gpointer copy = g_memdup2(array.data(), n * sizeof(ZelmarPreset *));
        benchmark::DoNotOptimize(copy);
        g_free(copy);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What appending each entry to the list would cost: one walk per entry.
void BM_AppendEach(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    auto array = pointers(n);
    for (auto _ : state) {
        GList *list = nullptr;
        for (ZelmarPreset *p : array)
            list = g_list_append(list, p);
        benchmark::DoNotOptimize(list);
        g_list_free(list);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_QueryPresets)
    ->RangeMultiplier(8)
    ->Range(10, MAX_ENTRIES)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyEntries)
    ->RangeMultiplier(8)
    ->Range(10, MAX_ENTRIES)
    ->Unit(benchmark::kMicrosecond);
// Slow by design at the top sizes: one run each.
BENCHMARK(BM_AppendEach)
    ->RangeMultiplier(8)
    ->Range(10, MAX_ENTRIES)
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
