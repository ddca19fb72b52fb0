// A whole level played headless with the autopilot, and a replay of one verified:
// how many simulated seconds one wall-clock second buys (and one second of this
// thread's processor time, which load on the machine disturbs less), and the
// process's peak memory.
// Then the whole fixed step of a level-30 track carrying a 150-box tower: its
// median, 99th percentile and worst time; its heap allocations per step, and
// none at all in steady play (checked: the benchmark fails otherwise).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <filesystem>
#include <vector>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "bench/AllocCounter.h"
#include "level/Global.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"

namespace {
// Peak resident set size of the process so far, in MiB (Linux VmHWM).
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_HeadlessLevel(benchmark::State& state) {
    HeadlessOptions o;
    o.level = static_cast<int>(state.range(0));
    o.autopilot = true;
    o.progress = false;
    double simulated = 0, wall = 0, cpu = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        o.seed = seed++;
        HeadlessResult r;
        const double cpu0 = ThreadCpuSeconds();
        if (!PlayHeadless(o, r)) {
            state.SkipWithError("the game did not start");
            return;
        }
        cpu += ThreadCpuSeconds() - cpu0;
        simulated += r.simulatedSeconds;
        wall += r.wallSeconds;
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
    state.counters["sim_s_per_cpu_s"] = cpu > 0 ? simulated / cpu : 0;
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_HeadlessLevel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

// Verifying a replay: an autopilot run of the level (seed 1) is recorded once, then
// played back and checked, start-up included, as `swaystack --replay` does. Its cost
// in instructions, whole process, is what scripts/instructions.sh counts.
void BM_VerifyReplay(benchmark::State& state) {
    const std::string dir = std::filesystem::temp_directory_path() /
                            ("swaystack-bench-verify-" + std::to_string(state.range(0)));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HeadlessOptions rec;
    rec.level = static_cast<int>(state.range(0));
    rec.seed = 1;
    rec.autopilot = true;
    rec.progress = false;
    rec.recordPath = dir + "/run.swayreplay";
    HeadlessResult recorded;
    if (!PlayHeadless(rec, recorded)) {
        state.SkipWithError("the game did not start");
        return;
    }
    HeadlessOptions play;
    play.replayPath = rec.recordPath;
    play.progress = false;
    double simulated = 0, cpu = 0;
    for (auto _ : state) {
        HeadlessResult r;
        const double cpu0 = ThreadCpuSeconds();
        if (!PlayHeadless(play, r) || !r.verified) {
            state.SkipWithError("the replay did not verify");
            break;
        }
        cpu += ThreadCpuSeconds() - cpu0;
        simulated += r.simulatedSeconds;
    }
    state.counters["sim_s_per_cpu_s"] = cpu > 0 ? simulated / cpu : 0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_VerifyReplay)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);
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

namespace {
// The whole fixed step (one 0.02 s frame: fixed handlers, the physics step, its
// events, then the frame's handlers) on level 30 with a 150-box tower steered
// by the autopilot. The tower is built at the start of a run and held out of
// the break test; once obstacles have knocked off half of it, or a wall ended
// the run, the level starts again with a full tower (not timed). 4000 steps put
// 40 of them above the 99th percentile, so that figure does not hang on the
// handful of steps where an obstacle knocks off a hundred boxes at once (the
// worst ones). The same seed plays the same 4000 steps in each of three rounds
// (checked); every figure takes each step at its quickest of the three, so a
// moment the loaded machine took the processor away from one round does not
// count as the step's cost (worst_in_a_round_us shows the raw worst). Wall-clock
// and thread processor time are both reported.
// One round: a fresh game on level 30 (seed 7), `steps` timed steps; per step
// its wall-clock and thread processor time and the tower's size after it.
struct Level30Round {
    std::vector<double> wallUs, cpuUs;
    std::vector<int> boxes;
    std::vector<uint64_t> allocs;  // heap allocations made in each step
    std::vector<int> coins;        // coins collected so far, after each step
    int runs = 0;
    std::string error;
};

Level30Round PlayLevel30Round(int steps) {
    Level30Round round;
    GameOptions g;
    g.seed = 7;
    g.level = 30;
    std::string dir = std::filesystem::temp_directory_path() / "swaystack-bench-level30";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    g.dataDirectory = dir;
    std::vector<std::string> errors;
    Global::GameStop = true;  // as in a fresh process (the round before stopped mid-run)
    auto game = CreateGame(g, errors);
    if (!game) {
        round.error = "the game did not start";
        return round;
    }
    Engine& e = *game->engine;
    Autopilot pilot;
    TowerController* tower = nullptr;
    int& runs = round.runs;
    // A fresh run of the level with the tower built to its full height.
    auto startRun = [&]() -> bool {
        if (runs++ > 0) {
            Global::GameStop = true;  // as a finished run leaves it: the menu comes first
            e.LoadSceneNow("SampleScene");
        }
        pilot = Autopilot();
        for (int i = 0; i < 600 && Global::GameStop; ++i) {  // the menu and the start press
            pilot.BeforeFrame(e);
            e.Frame(1.0f / 60);
        }
        Global* global = Global::Main();
        tower = global && global->OurTower ? global->OurTower->Get<TowerController>() : nullptr;
        const SceneObject* boxTemplate = e.scene.FindTemplate("Box");
        if (Global::GameStop || !tower || !boxTemplate) return false;
        for (int i = tower->NumberOfBox(); i < TowerController::kMaxTowerBoxes; ++i) {
            const Vec3 at =
                tower->Object().Position() + tower->towerOffset + tower->boxOffset * static_cast<float>(i);
            SceneObject* box = Instantiate(*boxTemplate, at, Quat::Identity());
            if (auto* c = box->Get<Collider>()) tower->OnTriggerBegin(*c);
        }
        for (auto& rec : tower->boxes) rec->updateZError = false;
        for (int i = 0; i < 50 && !Global::GameStop; ++i) {  // the boxes fly in and land
            pilot.BeforeFrame(e);
            e.Frame(0.02f);
        }
        return !Global::GameStop;
    };
    using Clock = std::chrono::steady_clock;
    round.wallUs.reserve(static_cast<size_t>(steps));
    round.cpuUs.reserve(static_cast<size_t>(steps));
    round.boxes.reserve(static_cast<size_t>(steps));
    round.allocs.reserve(static_cast<size_t>(steps));
    round.coins.reserve(static_cast<size_t>(steps));
    for (int step = 0; step < steps; ++step) {
        // Obstacles knock boxes off and a wall may end the run: then the level starts again (not timed).
        if (!tower || Global::GameStop || tower->NumberOfBox() < TowerController::kMaxTowerBoxes / 2) {
            if (!startRun()) {
                round.error = "the run did not start";
                break;
            }
        }
        pilot.BeforeFrame(e);
        const double cpu0 = ThreadCpuSeconds();
        const uint64_t allocs0 = AllocCount();
        const auto t0 = Clock::now();
        e.Frame(0.02f);  // exactly one fixed step
        const auto t1 = Clock::now();
        const uint64_t allocs1 = AllocCount();
        round.wallUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        round.cpuUs.push_back((ThreadCpuSeconds() - cpu0) * 1e6);
        round.allocs.push_back(allocs1 - allocs0);
        round.coins.push_back(e.settings->Read(StoredKeys::CoinsSaved, 0));
        round.boxes.push_back(tower->NumberOfBox());
    }
    game.reset();
    std::filesystem::remove_all(dir);
    return round;
}

void BM_FixedStepLevel30(benchmark::State& state) {
    constexpr int kSteps = 4000, kRounds = 3;
    std::vector<double> wall(kSteps, 1e30), cpu(kSteps, 1e30);
    double oneRoundWorst = 0;
    Level30Round first;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            Level30Round round = PlayLevel30Round(kSteps);
            if (!round.error.empty()) {
                state.SkipWithError(round.error.c_str());
                return;
            }
            if (r == 0) {
                first = round;
            } else if (round.boxes != first.boxes) {
                // The quickest-of-rounds figures below hold only for rounds that play the same steps.
                state.SkipWithError("the rounds did not play the same steps");
                return;
            }
            for (int i = 0; i < kSteps; ++i) {
                wall[i] = std::min(wall[i], round.wallUs[i]);
                cpu[i] = std::min(cpu[i], round.cpuUs[i]);
                oneRoundWorst = std::max(oneRoundWorst, round.wallUs[i]);
            }
        }
    }
    auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    state.counters["p50_us"] = at(wall, 0.5);
    state.counters["p99_us"] = at(wall, 0.99);
    state.counters["worst_us"] = wall.back();
    state.counters["cpu_p50_us"] = at(cpu, 0.5);
    state.counters["cpu_p99_us"] = at(cpu, 0.99);
    state.counters["cpu_worst_us"] = cpu.back();
    state.counters["worst_in_a_round_us"] = oneRoundWorst;
    double boxSteps = 0;
    for (int b : first.boxes) boxSteps += b;
    state.counters["mean_boxes"] = boxSteps / kSteps;
    // Steady play: a step in which no coin was collected, after which the tower holds
    // as many boxes as in each of the kCalm steps before it: nothing picked up (a box
    // flies in for 0.2 s and lands; its routines wait 0.3 s), nothing knocked off, no
    // restart. Those events allocate (a box record, its landing routine, a flying coin's
    // copy, a log line, the stored coin count); a step of plain running must not.
    constexpr size_t kCalm = 16;
    uint64_t allocs = 0, allocFrames = 0, steady = 0, steadyAllocs = 0;
    for (size_t i = 0; i < first.allocs.size(); ++i) {
        const uint64_t a = first.allocs[i];
        allocs += a, allocFrames += a > 0;
        bool calm = i >= kCalm && first.coins[i] == first.coins[i - 1];
        for (size_t k = 1; calm && k <= kCalm; ++k) calm = first.boxes[i - k] == first.boxes[i];
        if (calm) ++steady, steadyAllocs += a;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / kSteps;
    state.counters["frames_allocating"] = static_cast<double>(allocFrames);
    state.counters["steady_frames"] = static_cast<double>(steady);
    state.counters["steady_allocs_per_frame"] = steady ? static_cast<double>(steadyAllocs) / static_cast<double>(steady) : 0;
    // The check: steady play on this track allocates nothing at all.
    if (steady < kSteps / 10) state.SkipWithError("too few steps of steady play to judge");
    else if (steadyAllocs != 0) state.SkipWithError("steady play allocated on the heap");
    state.counters["runs"] = first.runs;
}
BENCHMARK(BM_FixedStepLevel30)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
