// The tower's fixed step at 1, 10, 50 and 150 boxes on the fixture level, the
// character running straight: the tower code alone (its fixed handler) and a
// whole frame of one fixed step with the physics step. Reports nanoseconds per
// box per step and heap allocations per step in steady play.
//
// BM_TowerStepVsLean runs the tower code beside the reference it is held to: a
// lean loop over flat arrays doing the same arithmetic (the top point, every
// box's chain step, its closed-form rotation and its colour), with no scene,
// no bodies and no records. Both run in alternating rounds of the same run so
// that load on the machine hits both alike; the best round of each gives
// ns_per_box, lean_ns_per_box and their ratio.
//
// The boxes are held out of the break test, so every tower keeps its size for
// the whole run, and out of fever; everything else of the solve runs as in play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/AllocCounter.h"
#include "tests/tower/TowerFixture.h"
#include "tower/ChainRotation.h"
#include "tower/Noise.h"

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
        // 150 landings fill the fever bar; out of fever every box takes the
        // path the lean reference below models (its own chain step, its colour
        // by instability), not the rigid fever chain.
        world.tower->FeverEnabled = false;
        world.tower->OnFixedStep();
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

// The reference: the tower step's arithmetic over flat arrays, every box landed
// and out of the break test as in the benchmark tower. The body positions it
// starts each box from stay put, as they do when the tower code runs alone.
class LeanTower {
public:
    explicit LeanTower(const RunningTower& t) : _t(*t.world.tower) {
        const auto& boxes = _t.boxes;
        _n = static_cast<int>(boxes.size());
        for (const auto& b : boxes) {
            _position.push_back(b->position);
            _vel.push_back(b->vel);
            _instability.push_back(b->instability);
            _bodyPosition.push_back(b->obj->Object().Position());
        }
        _bodyVelocity.resize(_n);
        _rotation.resize(_n);
        _color.resize(_n);
        _root = _t.Object().Position();
        _topPosition = _t.topPosition;
        _topVel = _t.topVel;
        _cx = t.world.player->RB()->Velocity().x;
        _zspeed = t.world.player->Zspeed;
    }

    void Step(float T) {
        const TowerController& t = _t;
        const float dt = kStep;
        const int n = _n;
        const float nf = static_cast<float>(n);
        const Vec3 base = _root + t.towerOffset;
        const Vec3 restTop = base + t.boxOffset * (nf - 1);

        const float w = Corvane::Noise::Perlin1D(T * t.topWindSpeed, 0.1f);
        const float g = Clamp(std::fabs(2 * w * 1.66f), 0.25f, 1.25f);
        const float topWindX = -(2 * w * (g - 0.25f) * (t.topWindScale / 10) * (nf / 5));
        _topVel = _topVel - _topVel * (t.topDrag / 10);
        const Vec3 lean = Normalize(_topPosition - _root);
        const float b = std::max(0.2f, 1 - Clamp01((1 - lean.y) / t.topBalanceLoss));
        const float m = std::min(1.0f, (nf - 1) / 5);
        _topPosition.y = _topPosition.y + (restTop.y - (_topPosition.y + _topVel.y * m));
        const float k = Lerp(1.0f, b * t.topForceScale / nf, (nf - 1) / 5);
        const Vec3 tv = _topVel;
        _topVel.x += topWindX * dt + (restTop.x - (_topPosition.x + tv.x * m)) * k;
        _topVel.z += (restTop.z - (_topPosition.z + tv.z * m)) * k;
        _topPosition.x += _topVel.x;
        _topPosition.y += _topVel.y;
        _topPosition.z = restTop.z;

        // The per-step constants of every box.
        const float s = (nf - 1) / 5.0f;
        const float forceScale = Lerp(1.0f, t.forceScale, s);
        const float stiffness = Lerp(0.0f, t.stiffness, s);
        const float speed = _zspeed * dt;
        const Vec3 axis = _topPosition - base;
        const float axisLength = Length(axis);
        const Vec3 axisDir = Normalize(axis);
        const float driftX = _cx * dt;
        const Color stable = t.StableColor, instable = t.InstableColor;

        for (int i = 0; i < n; ++i) {
            const Vec3 pos = _bodyPosition[i];
            const Vec3 down = i >= 1 ? _position[i - 1] : base - t.boxOffset;
            const Vec3 target = down + t.boxOffset;
            const float u = Corvane::Noise::Perlin2D(Vec2(T * t.difficultyWindSpeed, _position[i].y / 10), 1.0f);
            const Vec3 wind{(-u - driftX) * t.difficultyWindScale, 0, 0};

            Vec3 vel = _vel[i] - _vel[i] * t.drag;
            const Vec3 vd = vel;
            const float d = i >= 1 ? axisLength * static_cast<float>(i) / (nf - 1) : 0.0f;
            const Vec3 rest = base + axisDir * d;
            const Vec3 chain = (target - (pos + (vd - vd * t.wobble))) * (1.0f - stiffness);
            const Vec3 spine = (rest - (pos + vd)) * stiffness;
            vel.x += chain.x + spine.x;
            vel.y += chain.y + spine.y;
            const Vec3 leanBox{pos.x + vel.x * forceScale - base.x, pos.y + vel.y * forceScale - (base.y - 2.0f), 0};
            const float a = AngleBetween(leanBox, Vec3::Up());
            const float bend = t.zSway * (pos.y / 50.0f) * (pos.y / 50.0f);
            const float e = std::fabs((rest.z - bend) - (pos.z + speed)) / t.BreakDistanceZ;
            const float r = e + a / t.breakAngles.Evaluate(static_cast<float>(i));
            const float keep = 0.25f * std::max(0.0f, r - 0.25f);
            float inst = keep > 0 ? _instability[i] * keep : 0.0f;
            inst = std::min(inst + r, 3.0e38f);
            vel.y -= 2.0f * r * r;
            const Vec3 delta = vel * forceScale + Vec3(0, (rest.y - pos.y) * 0.6f, (rest.z - pos.z) - bend) + wind;
            _vel[i] = vel;
            _instability[i] = inst;
            _bodyVelocity[i] = delta / dt;
            _position[i] = pos + delta + Vec3::Forward() * speed;

            const Vec3 up = i + 1 < n ? _position[i + 1] : _position[i] + t.boxOffset;
            _rotation[i] = ChainRotation(up, down);
            _color[i] = Lerp(stable, instable, inst);
        }
    }

    float Checksum() const { return _position.back().x + _rotation.back().x + _color.back().r; }

private:
    const TowerController& _t;
    int _n = 0;
    std::vector<Vec3> _position, _vel, _bodyPosition, _bodyVelocity;
    std::vector<float> _instability;
    std::vector<Quat> _rotation;
    std::vector<Color> _color;
    Vec3 _root, _topPosition, _topVel;
    float _cx = 0, _zspeed = 0;
};

void BM_TowerStepVsLean(benchmark::State& state) {
    auto t = std::make_unique<RunningTower>(static_cast<int>(state.range(0)));
    TowerController& tower = *t->world.tower;
    LeanTower lean(*t);
    constexpr int kCounted = 1000;
    const uint64_t before = AllocCount();
    for (int i = 0; i < kCounted; ++i) tower.OnFixedStep();
    const uint64_t allocs = AllocCount() - before;

    using Clock = std::chrono::steady_clock;
    constexpr int kRound = 200;  // steps per round
    double bestReal = 1e30, bestLean = 1e30;
    const float T = static_cast<float>(Time().gameTime);  // the clock stands still between frames, as for the tower
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRound; ++i) tower.OnFixedStep();
        auto t1 = Clock::now();
        for (int i = 0; i < kRound; ++i) lean.Step(T);
        auto t2 = Clock::now();
        bestReal = std::min(bestReal, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestLean = std::min(bestLean, std::chrono::duration<double, std::nano>(t2 - t1).count());
        benchmark::DoNotOptimize(lean.Checksum());
    }
    const double per = static_cast<double>(kRound) * t->boxes;
    state.counters["ns_per_box"] = bestReal / per;
    state.counters["lean_ns_per_box"] = bestLean / per;
    state.counters["tower_to_lean_ratio"] = bestReal / bestLean;
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / kCounted;
    state.counters["boxes_left"] = tower.NumberOfBox();
    if (allocs != 0) state.SkipWithError("the steady fixed step allocated");
}
BENCHMARK(BM_TowerStepVsLean)->Arg(150)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
