// Cost of one wind sample: the tower takes one Perlin1D per fixed step and one
// Perlin2D per box per fixed step.
#include <benchmark/benchmark.h>

#include "tower/Noise.h"

static void BM_Perlin1D(benchmark::State& state) {
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Corvane::Noise::Perlin1D(t, 0.1f));
        t += 0.02f;
    }
}
BENCHMARK(BM_Perlin1D);

static void BM_Perlin2D(benchmark::State& state) {
    Vec2 p{0.0f, 0.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Corvane::Noise::Perlin2D(p, 1.0f));
        p.x += 0.01f;
        p.y += 0.037f;
    }
}
BENCHMARK(BM_Perlin2D);
