// One engine frame of a scene of 1,000 objects with one behaviour each, and
// the heap allocations it makes in steady state (expected: none).
#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Tween.h"

namespace {
class Spinner : public BehaviourOf<Spinner> {
public:
    static constexpr const char* kClassName = "BenchSpinner";
    float angle = 0;
    void OnFixedStep() override { angle += 1.0f; }
    void OnFrame() override { Object().RotateLocal(Vec3::Up(), Time().deltaTime * 40.0f); }
    void OnLateFrame() override { angle *= 0.999f; }
    // A repeating pulse, as the game's prompts do.
    Routine Pulse() {
        Tween::Scale(Object(), 1.2f, 0.3f);
        co_await WaitSeconds(0.29f);
        Tween::Scale(Object(), 1.0f, 0.3f);
        co_await WaitSeconds(0.29f);
        StartRoutine("Pulse", Pulse());
    }
    void OnStart() override { StartRoutine("Pulse", Pulse()); }
};
REGISTER_BEHAVIOUR(Spinner);

void BM_EngineFrame1000(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) {
        SceneObject* o = engine.scene.Create("o");
        o->SetPosition({float(i % 40), 0, float(i / 40)});
        o->Add<Spinner>();
    }
    engine.RunFrames(120);  // warm up: starts, tween and routine lists at their working size
    uint64_t before = AllocCount();
    int64_t frames = 0;
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(AllocCount() - before) / double(frames);
}
BENCHMARK(BM_EngineFrame1000)->Unit(benchmark::kMicrosecond);
}  // namespace
