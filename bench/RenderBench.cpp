// The windowed front end with a 150-box tower on a full track of 12 chunks:
//  - BM_RenderFrameBuild: the CPU side of one frame without GL (engine update
//    plus turning the scene into instances and UI quads), and its allocations;
//  - BM_RenderFrameSubmit: update plus draw submission through GL, with the
//    draw calls per frame (needs a display: run under `xvfb-run -a`);
//  - BM_RenderFramePresent: the whole frame until the GPU (Mesa's software
//    rasteriser under Xvfb) has finished it, as frames per second.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <string>

#include "bench/AllocCounter.h"
#include "platform/Engine.h"
#include "render/Font.h"
#include "render/FrameBuilder.h"
#include "render/GlRenderer.h"
#include "render/GlWindow.h"
#include "tests/render/RenderTestScene.h"

namespace {

constexpr int kWidth = 720, kHeight = 1280;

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

void RunGlFrames(benchmark::State& state, bool finish) {
    Fixture f;
    GlWindow window;
    GlRenderer renderer;
    if (!f.ok || !OpenGl(state, window, renderer, f.font)) return;
    for (int i = 0; i < 10; ++i) {
        f.Update();
        renderer.Draw(f.frame);
    }
    glFinish();
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = AllocCount();  // counted in the body: the loop itself may allocate
        f.Update();
        renderer.Draw(f.frame);
        allocations += AllocCount() - before;
        if (finish) glFinish();
        ++frames;
    }
    glFinish();
    state.counters["draw_calls"] = renderer.Stats().drawCalls;
    state.counters["instances"] = renderer.Stats().instances;
    if (finish)
        state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    else
        state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}

void BM_RenderFrameSubmit(benchmark::State& state) {
    RunGlFrames(state, false);
}
BENCHMARK(BM_RenderFrameSubmit)->Unit(benchmark::kMicrosecond);

void BM_RenderFramePresent(benchmark::State& state) {
    RunGlFrames(state, true);
}
BENCHMARK(BM_RenderFramePresent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
