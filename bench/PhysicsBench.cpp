// The physics step in a world the size of a busy level: 150 velocity-driven
// dynamic boxes swinging back and forth, 75 static pillars they bump into at
// one end of the swing and 75 triggers they pass through, with every begin
// dispatched to a behaviour. Reports microseconds per fixed step (the
// benchmark's time), begins per step and heap allocations per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/AllocCounter.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Physics.h"

namespace {

struct BeginCounter : BehaviourOf<BeginCounter> {
    static constexpr const char* kClassName = "BeginCounter";
    static inline long long begins = 0;
    void OnTriggerBegin(Collider&) override { ++begins; }
    void OnCollisionBegin(const Collision&) override { ++begins; }
};

constexpr int kColumns = 15, kRows = 10;
constexpr float kDt = 0.02f, kSpacing = 4.0f, kSwing = 1.5f, kOmega = kPi;  // one swing per second

struct BusyWorld {
    Engine engine;
    std::vector<PhysicsBody*> bodies;
    double t = 0;

    BusyWorld() {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                Vec3 home{c * kSpacing, 0.5f, r * kSpacing};
                SceneObject* box = engine.scene.Create("box");
                box->SetPosition(home);
                auto* body = box->Add<PhysicsBody>();
                body->SetUseGravity(false);
                body->SetFreezeRotation(true, true, true);
                box->Add<BoxCollider>();
                box->Add<BeginCounter>();
                bodies.push_back(body);
                // Every other box swings into a pillar, the rest through a trigger.
                bool pillar = (r * kColumns + c) % 2 == 0;
                SceneObject* fixture = engine.scene.Create(pillar ? "pillar" : "trigger");
                fixture->SetPosition(home + Vec3(0, 0, pillar ? -(kSwing + 0.5f + 0.2f) : 0.9f));
                auto* col = fixture->Add<BoxCollider>();
                col->size = {1.5f, 1.5f, 0.5f};
                col->SetTrigger(!pillar);
                fixture->Add<BeginCounter>();
            }
        }
        engine.RunFrames(1, kDt);  // wakes everything and takes the first step
    }

    void Step() {
        float vz = kSwing * kOmega * std::cos(kOmega * static_cast<float>(t));
        for (PhysicsBody* b : bodies) b->SetVelocity({0, 0, vz});
        engine.physics.Step(kDt);
        t += kDt;
    }
};

void BM_PhysicsStepBusyWorld(benchmark::State& state) {
    auto world = std::make_unique<BusyWorld>();
    for (int i = 0; i < 200; ++i) world->Step();  // let Bullet's pools and our vectors grow
    // Counted over a fixed run of its own, so that the harness's bookkeeping stays out of it.
    constexpr int kCounted = 1000;
    long long begins0 = BeginCounter::begins;
    uint64_t allocs0 = AllocCount();
    for (int i = 0; i < kCounted; ++i) world->Step();
    state.counters["allocs_per_step"] = static_cast<double>(AllocCount() - allocs0) / kCounted;
    state.counters["begins_per_step"] = static_cast<double>(BeginCounter::begins - begins0) / kCounted;
    for (auto _ : state) world->Step();
}
BENCHMARK(BM_PhysicsStepBusyWorld)->Unit(benchmark::kMicrosecond);

// The autopilot's look-ahead: one box overlap against the same world, turned a
// little so that every candidate gets the exact shape test.
void BM_PhysicsOverlapBox(benchmark::State& state) {
    auto world = std::make_unique<BusyWorld>();
    for (int i = 0; i < 50; ++i) world->Step();
    std::vector<Collider*> hits;
    hits.reserve(64);
    auto query = [&] {
        hits.clear();
        return world->engine.physics.OverlapBox({28, 2, 18}, {6, 2, 6}, FromEuler({0, 10, 0}), ~0u, hits,
                                                true);
    };
    constexpr int kCounted = 1000;
    uint64_t allocs0 = AllocCount();
    for (int i = 0; i < kCounted; ++i) query();
    state.counters["allocs_per_query"] = static_cast<double>(AllocCount() - allocs0) / kCounted;
    for (auto _ : state) benchmark::DoNotOptimize(query());
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_PhysicsOverlapBox)->Unit(benchmark::kMicrosecond);

}  // namespace
