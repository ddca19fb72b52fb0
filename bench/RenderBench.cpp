// The windowed front end with a 150-box tower on a full track of 12 chunks:
//  - BM_RenderFrameBuild: the CPU side of one frame without GL (engine update
//    plus turning the scene into instances and UI quads), and its allocations;
//  - BM_RenderFrameSubmit: update plus draw submission through GL, with the
//    draw calls per frame (needs a display: run under `xvfb-run -a`);
//  - BM_RenderFramePresent/quality:N: the whole frame at quality level N,
//    until it is swapped into the window and the GPU (Mesa's software
//    rasteriser under Xvfb) has finished it: the frame time, and fps;
//  - BM_RenderFramePresentAuto: the same at the level the quality governor
//    settles on for a 60 fps budget (the "quality" counter), as the game runs.
// LP_NUM_THREADS=2 shows a two-core phone-class budget.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "bench/AllocCounter.h"
#include "platform/Engine.h"
#include "render/Font.h"
#include "render/FrameBuilder.h"
#include "render/GlRenderer.h"
#include "render/GlWindow.h"
#include "render/RenderQuality.h"
#include "tests/render/RenderTestScene.h"

namespace {

constexpr int kWidth = 720, kHeight = 1280;
constexpr double kBudget = 1.0 / 60.0;

// What the game does to the tower every frame: sway it and recolour its boxes.
void SwayTower(RenderScene& s, long long frame) {
    const float t = static_cast<float>(frame) / 60.0f;
    for (size_t i = 0; i < s.towerBoxes.size(); ++i) {
        SceneObject* box = s.towerBoxes[i];
        const float k = static_cast<float>(i) / 40.0f;
        box->SetLocalPosition(
            {0.4f * k * k * std::sin(t * 1.3f + k), 0.45f + 0.5f * static_cast<float>(i), 0});
        Material* m = box->Child(0)->Get<MeshRenderer>()->GetMaterial();
        m->color =
            Lerp(Color(0.96f, 0.68f, 0.32f, 1), Color(1, 0.2f, 0.2f, 1), 0.5f + 0.5f * std::sin(t + k));
    }
    s.runner->SetLocalPosition({0, 0, t * 26.0f});
    s.camera->SetLocalPosition({0, 8.5f, t * 26.0f - 11});
}

struct Fixture {
    Engine engine;
    RenderScene scene;
    Font font;
    FrameBuilder builder{&font};
    FrameData frame;
    bool ok = false;
    Fixture() {
        engine.screenSize = {kWidth, kHeight};
        scene = BuildRenderScene(engine, 150, 12);
        std::string error;
        ok = font.Load(kDefaultFontPath, error);
        engine.Frame(1.0f / 60.0f);
    }
    void Update() {
        SwayTower(scene, engine.time.frameCount);
        engine.Frame(1.0f / 60.0f);
        builder.Build(engine, kWidth, kHeight, engine.time.deltaTime, frame);
    }
};

void BM_RenderFrameBuild(benchmark::State& state) {
    Fixture f;
    if (!f.ok) {
        state.SkipWithError("the font is missing (fonts-dejavu-core)");
        return;
    }
    for (int i = 0; i < 10; ++i) f.Update();
    const uint64_t before = AllocCount();
    int64_t frames = 0;
    for (auto _ : state) {
        f.Update();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(AllocCount() - before) / double(frames);
    state.counters["instances"] = double(f.frame.InstanceCount());
    state.counters["ui_quads"] = double(f.frame.screenUi.QuadCount() + f.frame.worldUi.QuadCount());
}
BENCHMARK(BM_RenderFrameBuild)->Unit(benchmark::kMicrosecond);

// Opens the window and renderer, or says why the benchmark cannot run.
bool OpenGl(benchmark::State& state, GlWindow& window, GlRenderer& renderer, const Font& font) {
    std::string error;
    if (window.Open("Swaystack bench", kWidth, kHeight, false, false, error) != GlWindow::Status::Ok) {
        state.SkipWithError(("no GL window (" + error + "); run under xvfb-run -a").c_str());
        return false;
    }
    if (!renderer.Init(font, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// CPU time of the whole process, every thread (the rasteriser's too): a frame's
// cost that a busy machine inflates far less than its wall time.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

enum class Mode { Submit, Present };

// level: a fixed quality level, or kQualityAuto to let the governor choose as
// the game does (after a settling run that is not timed).
void RunGlFrames(benchmark::State& state, Mode mode, int level) {
    Fixture f;
    GlWindow window;
    GlRenderer renderer;
    if (!f.ok || !OpenGl(state, window, renderer, f.font)) return;
    QualityGovernor governor(level);
    const bool present = mode == Mode::Present;
    auto frame = [&] {
        const auto start = std::chrono::steady_clock::now();
        renderer.SetQuality(QualityFor(governor.Level()));
        f.Update();
        renderer.Draw(f.frame);
        if (present) {
            window.Swap();
            glFinish();
            governor.AddFrame(Seconds(start), kBudget);
        }
    };
    // Long enough for the governor to walk the whole ladder and back up once.
    const int settle = level == kQualityAuto && present ? 480 : 10;
    for (int i = 0; i < settle; ++i) frame();
    glFinish();
    uint64_t allocations = 0;
    int64_t frames = 0;
    const auto started = std::chrono::steady_clock::now();
    const double cpuStarted = ProcessCpuSeconds();
    for (auto _ : state) {
        const uint64_t before = AllocCount();  // counted in the body: the loop itself may allocate
        frame();
        allocations += AllocCount() - before;
        ++frames;
    }
    glFinish();
    state.counters["draw_calls"] = renderer.Stats().drawCalls;
    state.counters["instances"] = renderer.Stats().instances;
    state.counters["culled"] = renderer.Stats().culled;  // in no view: left out
    state.counters["coarse"] = renderer.Stats().coarse;  // spheres seen small, on the coarse sphere
    state.counters["quality"] = governor.Level();
    state.counters["render_height"] = renderer.Stats().renderHeight;
    state.counters["samples"] = renderer.Stats().samples;
    if (present) {
        state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
        state.counters["frame_ms"] = Seconds(started) * 1000.0 / double(std::max<int64_t>(frames, 1));
        state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStarted) * 1000.0 / double(std::max<int64_t>(frames, 1));
    } else {
        state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    }
}

// The CPU side of drawing at the full look.
void BM_RenderFrameSubmit(benchmark::State& state) {
    RunGlFrames(state, Mode::Submit, kTopQuality);
}
BENCHMARK(BM_RenderFrameSubmit)->Unit(benchmark::kMicrosecond);

// Whole frames shown in the window at each fixed quality level.
void BM_RenderFramePresent(benchmark::State& state) {
    RunGlFrames(state, Mode::Present, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RenderFramePresent)
    ->ArgName("quality")
    ->DenseRange(0, kTopQuality)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Whole frames at the level the governor settles on, as the game runs.
void BM_RenderFramePresentAuto(benchmark::State& state) {
    RunGlFrames(state, Mode::Present, kQualityAuto);
}
BENCHMARK(BM_RenderFramePresentAuto)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
