// A ghost's recording step (one fixed step's poses into a track with room made
// up front: nothing allocated) and writing and reading a whole level's file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/AllocCounter.h"
#include "ghost/GhostTrack.h"

namespace {
constexpr uint32_t kBoxes = 40;

// The poses depend on the step number alone, so every call of Level with the same count builds the
// same track.
void Poses(uint32_t step, GhostPose& runner, GhostPose* boxes) {
    const float t = step * 0.02f;
    runner.position = Vec3(2.0f * std::sin(t * 0.7f), 0, 10.0f * t);
    runner.rotation = Quat::Identity();
    for (uint32_t i = 0; i < kBoxes; ++i) {
        // The lean grows with the height i and is multiplied by i again for the position, so the
        // tower bends in a curve: the top box (i = 39) sways up to 0.003 * 39 * 39 = 4.56
        // sideways.
        const float lean = 0.003f * i * std::sin(t * 2.0f + i * 0.1f);
        boxes[i].position = runner.position + Vec3(lean * i, 1.3f + 0.5f * i, 0.6f);
        boxes[i].rotation = FromEuler({0, 0, 20.0f * lean});
        boxes[i].width = 1;
    }
}

GhostTrack Level(uint32_t steps) {
    GhostTrack t;
    std::vector<GhostPose> boxes(kBoxes);
    GhostPose runner;
    for (uint32_t s = 0; s < steps; ++s) {
        Poses(s, runner, boxes.data());
        t.AddStep(runner, boxes.data(), kBoxes);
    }
    return t;
}
}  // namespace

static void BM_GhostRecordStep(benchmark::State& state) {
    constexpr uint32_t kSteps = 9000;
    GhostTrack track;
    track.Reserve(kSteps, 48);
    GhostPose runner, boxes[kBoxes];
    // Computed once, so the sines stay out of the timed loop; every step records this same pose.
    Poses(0, runner, boxes);
    uint64_t allocs = 0, steps = 0;
    for (auto _ : state) {
        // The loop may run more than kSteps times, so a full track is emptied with the clock
        // stopped.
        if (track.frames.size() == kSteps) {
            state.PauseTiming();
            track.Clear();
            state.ResumeTiming();
        }
        // Read right around AddStep, so that allocations by Clear or the benchmark harness are not
        // counted.
        const uint64_t before = AllocCount();
        track.AddStep(runner, boxes, kBoxes);
        allocs += AllocCount() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
BENCHMARK(BM_GhostRecordStep);

static void BM_GhostEncodeLevel(benchmark::State& state) {
    const GhostTrack track = Level(1500);  // 30 s with a 40-box tower
    size_t bytes = 0;
    for (auto _ : state) {
        // A new string each time, so allocating and freeing it is part of the time.
        const std::string file = EncodeGhost(track);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GhostEncodeLevel)->Unit(benchmark::kMillisecond);

static void BM_GhostDecodeLevel(benchmark::State& state) {
    // Built and encoded before the loop, which leaves only decoding in the time.
    const std::string file = EncodeGhost(Level(1500));
    for (auto _ : state) {
        // Declared inside the loop so that each decode starts from an empty track.
        GhostTrack read;
        std::string error;
        benchmark::DoNotOptimize(DecodeGhost(file, read, error));
    }
}
BENCHMARK(BM_GhostDecodeLevel)->Unit(benchmark::kMillisecond);
