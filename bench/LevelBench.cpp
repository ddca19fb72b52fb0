// A whole level played headless with the autopilot: how many simulated seconds
// one wall-clock second buys, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/Headless.h"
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
