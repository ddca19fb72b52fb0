// The audio device's callback: one 1024-frame block of the mix with every voice
// busy (coins restarting as they end, as in a payout at the finish), and how
// many allocations a block makes (it must make none). A block is 21.3 ms of sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "AllocCounter.h"
#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/PlanarFeed.h"

static void BM_MixerBlockAllVoices(benchmark::State& state) {
    const std::vector<float> coin = SynthesizeEffect(Effect::Coin, 0, EffectBank::kSampleRate);
    const std::vector<float> loop = SynthesizeEffect(Effect::FeverLoop, 0, EffectBank::kSampleRate);
    Mixer mixer(EffectBank::kSampleRate);
    mixer.Play(&loop, 1.0f, true);
    std::vector<float> out(1024 * 2);
    const uint64_t before = AllocCount();
    int64_t blocks = 0;
    for (auto _ : state) {
        while (mixer.ActiveVoices() < Mixer::kVoices) mixer.Play(&coin, 1.0f, false, mixer.ActiveVoices() * 100);
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        ++blocks;
    }
    state.counters["allocs_per_block"] = blocks ? double(AllocCount() - before) / double(blocks) : 0.0;
}
BENCHMARK(BM_MixerBlockAllVoices);

static void BM_SynthesizeEveryEffect(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SynthesizeEffects());
}
BENCHMARK(BM_SynthesizeEveryEffect)->Unit(benchmark::kMillisecond);

// The browser's audio node asks for 2048 frames at a time (42.7 ms): the mix
// with every voice busy, split into the two channel buffers and measured.
static void BM_PlanarFeedBlockAllVoices(benchmark::State& state) {
    const std::vector<float> coin = SynthesizeEffect(Effect::Coin, 0, EffectBank::kSampleRate);
    const std::vector<float> loop = SynthesizeEffect(Effect::FeverLoop, 0, EffectBank::kSampleRate);
    Mixer mixer(EffectBank::kSampleRate);
    PlanarFeed feed(mixer);
    mixer.Play(&loop, 1.0f, true);
    const uint64_t before = AllocCount();
    int64_t blocks = 0;
    for (auto _ : state) {
        while (mixer.ActiveVoices() < Mixer::kVoices) mixer.Play(&coin, 1.0f, false, mixer.ActiveVoices() * 100);
        benchmark::DoNotOptimize(feed.Fill(2048));
        benchmark::DoNotOptimize(feed.Left());
        ++blocks;
    }
    state.counters["allocs_per_block"] = blocks ? double(AllocCount() - before) / double(blocks) : 0.0;
}
BENCHMARK(BM_PlanarFeedBlockAllVoices);
