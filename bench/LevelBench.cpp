// A whole level played headless with the autopilot: how many simulated seconds
// one wall-clock second buys, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <filesystem>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "platform/Engine.h"
#include "bench/AllocCounter.h"

namespace {
// Peak resident set size of the process so far, in MiB (Linux VmHWM).
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_HeadlessLevel(benchmark::State& state) {
    HeadlessOptions o;
    o.level = static_cast<int>(state.range(0));
    o.autopilot = true;
    o.progress = false;
    double simulated = 0, wall = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        o.seed = seed++;
        HeadlessResult r;
        if (!PlayHeadless(o, r)) {
            state.SkipWithError("the game did not start");
            return;
        }
        simulated += r.simulatedSeconds;
        wall += r.wallSeconds;
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_HeadlessLevel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

namespace {
// Allocations per frame in the middle of a run, where pick-ups, coins and
// tweens happen (events allocate: a box record, a flying coin's copy); and in
// a stretch of plain running with nothing to pick up.
void BM_RunAllocations(benchmark::State& state) {
    HeadlessOptions o;
    GameOptions g;
    g.seed = 4;
    std::string dir = std::filesystem::temp_directory_path() / "swaystack-bench-allocs";
    std::filesystem::create_directories(dir);
    g.dataDirectory = dir;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    if (!game) {
        state.SkipWithError("the game did not start");
        return;
    }
    Engine& e = *game->engine;
    Autopilot pilot;
    for (int i = 0; i < 240; ++i) {  // the menu, the start, the first pick-ups
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
    }
    uint64_t before = AllocCount();
    int64_t frames = 0;
    for (auto _ : state) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        if (++frames >= 360) state.SkipWithError("ran past the stretch measured");
    }
    state.counters["allocs_per_frame"] = double(AllocCount() - before) / double(frames);
    game.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RunAllocations)->Iterations(300)->Unit(benchmark::kMicrosecond);
}  // namespace
