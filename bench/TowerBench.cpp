// The tower's fixed step at 1, 10, 50 and 150 boxes on the fixture level, the
// character running straight: the tower code alone (its fixed handler) and a
// whole frame of one fixed step with the physics step. Reports nanoseconds per
// box per step and heap allocations per step in steady play.
//
// The boxes are held out of the break test, so every tower keeps its size for
// the whole run; everything else of the solve runs as in play.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocCounter.h"
#include "tests/tower/TowerFixture.h"

namespace {

constexpr float kStep = 0.02f;

struct RunningTower {
    fixture::World world;
    int boxes;

    explicit RunningTower(int n) : boxes(n) {
        world.Start();
        world.BuildTower(n);
        for (auto& rec : world.tower->boxes) rec->updateZError = false;
        world.global->StartGame();
        world.engine.RunFrames(200, kStep);  // let every pool and list reach its size
    }
};

void Report(benchmark::State& state, const RunningTower& t, uint64_t allocs, int steps) {
    state.counters["ns_per_box"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * t.boxes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / steps;
    state.counters["boxes_left"] = t.world.tower->NumberOfBox();
    if (allocs != 0) state.SkipWithError("the steady fixed step allocated");
}

void BM_TowerStepCode(benchmark::State& state) {
    auto t = std::make_unique<RunningTower>(static_cast<int>(state.range(0)));
    TowerController& tower = *t->world.tower;
    constexpr int kCounted = 1000;
    const uint64_t before = AllocCount();
    for (int i = 0; i < kCounted; ++i) tower.OnFixedStep();
    const uint64_t allocs = AllocCount() - before;
    for (auto _ : state) tower.OnFixedStep();
    Report(state, *t, allocs, kCounted);
}
BENCHMARK(BM_TowerStepCode)->Arg(1)->Arg(10)->Arg(50)->Arg(150);

void BM_TowerStepWithPhysics(benchmark::State& state) {
    auto t = std::make_unique<RunningTower>(static_cast<int>(state.range(0)));
    Engine& engine = t->world.engine;
    constexpr int kCounted = 1000;
    const uint64_t before = AllocCount();
    for (int i = 0; i < kCounted; ++i) engine.Frame(kStep);
    const uint64_t allocs = AllocCount() - before;
    for (auto _ : state) engine.Frame(kStep);
    Report(state, *t, allocs, kCounted);
}
BENCHMARK(BM_TowerStepWithPhysics)->Arg(1)->Arg(10)->Arg(50)->Arg(150);

}  // namespace
