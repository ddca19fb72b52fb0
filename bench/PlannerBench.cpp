// The autopilot's planner, once per frame of a headless run: one plan over a
// busy stretch of track (two gates, a bar over a 20-box tower, a dozen loose
// boxes) at level 1's and level 60's speed. Reports the time per plan and the
// allocations per plan once its buffers have grown (0 expected).
#include <benchmark/benchmark.h>

#include "app/TrackPlanner.h"
#include "bench/AllocCounter.h"

namespace {
TrackView BusyStretch(float speed) {
    TrackView v;
    v.character = {0.5f, 0, 100};
    v.forwardSpeed = speed;
    v.frameTime = 1.0f / 60;
    v.walls = {{{-5, 0, 112}, {-0.6f, 2.2f, 112.8f}}, {{0.6f, 0, 124}, {5, 2.2f, 124.8f}}};
    v.bars = {{{-5, 6.75f, 131}, {1.6f, 7.25f, 131.5f}}};
    for (int i = 0; i < 12; ++i) {
        const float x = static_cast<float>(i % 5) * 1.8f - 3.6f, z = 104.0f + 2.5f * static_cast<float>(i);
        v.boxes.push_back({{x - 0.5f, 0, z - 0.5f}, {x + 0.5f, 0.5f, z + 0.5f}});
    }
    for (int i = 0; i < 20; ++i) v.tower.push_back({0.02f * static_cast<float>(i), 1.35f + 0.5f * static_cast<float>(i)});
    return v;
}

void BM_TrackPlan(benchmark::State& state) {
    const TrackView v = BusyStretch(static_cast<float>(state.range(0)));
    TrackPlanner planner;
    planner.Plan(v);  // the buffers grow once
    const uint64_t before = AllocCount();
    int64_t plans = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(planner.Plan(v));
        ++plans;
    }
    state.counters["allocs_per_plan"] = static_cast<double>(AllocCount() - before) / static_cast<double>(plans);
}
BENCHMARK(BM_TrackPlan)->Arg(26)->Arg(46)->Unit(benchmark::kMicrosecond);
}  // namespace
