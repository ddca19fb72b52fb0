#include "platform/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/Render.h"
#include "platform/RoutineScheduler.h"
#include "platform/Ui.h"

Engine::Engine(EngineConfig config) : _routines(std::make_unique<RoutineScheduler>()) {
    if (s_running) {
        std::fprintf(stderr, "swaystack: only one engine may run at a time\n");
        std::abort();
    }
    s_running = this;
    dataDirectory = config.dataDirectory;
    random.Seed(config.seed);
    if (config.logToStderr) {
        _stderrSink = std::make_unique<StderrLogSink>();
        log.AddSink(_stderrSink.get());
    }
    std::string settingsPath;
    if (!dataDirectory.empty()) {
        if (EnsureDirectory(dataDirectory)) {
            _fileSink = std::make_unique<FileLogSink>(dataDirectory + "/device.log");
            if (_fileSink->IsOpen()) log.AddSink(_fileSink.get());
        }
        // The store reports for itself (one log line) if it cannot live there.
        settingsPath = dataDirectory + "/settings.db";
    }
    settings = std::make_unique<StoredSettings>(settingsPath, &log);
}

Engine::~Engine() {
    // Objects leave physics and the run lists before the services they use go away.
    _routines->Clear();
    scene.ClearAll();
    tweens.Clear();
    // The store's last flush may have a line for the log, which still has its file.
    settings.reset();
    log.Flush();
    if (_fileSink) log.RemoveSink(_fileSink.get());
    if (_stderrSink) log.RemoveSink(_stderrSink.get());
    s_running = nullptr;
}

void Engine::NoEngine() {
    std::fprintf(stderr, "swaystack: no engine is running\n");
    std::abort();
}

void Engine::SampleInput() {
    input.pointer.pressed = feed.pressEdge;
    input.pointer.released = feed.releaseEdge;
    input.pointer.held = feed.down;
    input.pointer.position = feed.position;
    input.spaceHeld = feed.spaceHeld;
    // Edges are cleared once copied, so a press shows as pressed in one frame, while held follows
    // the feed for as long as it is down.
    feed.pressEdge = feed.releaseEdge = false;
}

namespace {
// The topmost UI element under a screen point whose object has a behaviour
// that takes presses; elements without one (pictures, an animated hint) let
// presses through to what lies under them.
SceneObject* UiHit(const Scene& scene, Vec2 screen, Vec2 screenSize) {
    SceneObject* hit = nullptr;
    int hitOrder = 0;
    std::function<void(SceneObject&, int)> walk = [&](SceneObject& o, int order) {
        if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
        UiRect r;
        if (UiScreenRect(o, screenSize, r) && r.Contains(screen)) {
            bool listens = false;
            for (const auto& c : o.Components())
                if (auto* b = c->AsBehaviour(); b && b->Enabled() && b->TakesPointerPress())
                    listens = true;
            // Later siblings and higher canvases are drawn on top.
            if (listens && (!hit || order >= hitOrder)) {
                hit = &o;
                hitOrder = order;
            }
        }
        for (SceneObject* c : o.Children()) walk(*c, order);
    };
    for (SceneObject* root : scene.Roots())
        if (auto* canvas = root->Get<Canvas>(); canvas && canvas->Enabled()) walk(*root, canvas->sortOrder);
    return hit;
}

void TellPress(SceneObject& o) {
    for (std::size_t i = 0; i < o.Components().size(); ++i)
        if (auto* b = o.Components()[i]->AsBehaviour(); b && b->IsActiveAndEnabled())
            b->OnPointerPress();
}
}  // namespace

void Engine::DispatchPointerPress(Vec2 screen) {
    // A press that began before a screen came up (a finger still moving for the
    // run when the game-over layer appears, the tap that loaded this scene)
    // was not meant for it: a screen takes presses from its second frame on.
    for (SceneObject* root : scene.Roots())
        if (auto* canvas = root->Get<Canvas>(); canvas && canvas->ShownSince() == time.frameCount) return;
    if (SceneObject* ui = UiHit(scene, screen, screenSize)) {
        TellPress(*ui);
        return;
    }
    Camera* cam = MainCamera();
    if (!cam) return;
    Vec3 origin, dir;
    cam->ScreenPointToRay(screen, origin, dir);
    RaycastHit hit;
    if (!physics.Raycast(origin, dir, cam->farClip, 0xFFFFFFFFu, hit, true) || !hit.collider) return;
    TellPress(hit.collider->Object());
}

void Engine::StartPhase() {
    scene.AwakenPending();
    for (;;) {
        scene.MergeNewBehaviours();
        bool any = false;
        auto& list = scene.Behaviours();
        // Only the behaviours not yet started are looked at; those started here
        // leave the scene's list of them. Should an OnStart reshape the run list,
        // the rest of the pass goes on over the list itself from where it was.
        std::vector<std::uint32_t>& waiting = scene.UnstartedBehaviours();
        const unsigned long long version = scene.BehaviourListVersion();
        std::size_t next = 0;  // the list index a plain walk would look at next
        std::size_t kept = 0;
        for (std::size_t k = 0; k < waiting.size() && scene.BehaviourListVersion() == version; ++k) {
            const std::size_t i = waiting[k];
            Behaviour* b = list[i];
            next = i + 1;
            if (!b || b->_started) continue;
            if (!b->_created || !b->IsActiveAndEnabled()) {
                waiting[kept++] = static_cast<std::uint32_t>(i);
                continue;
            }
            b->_started = true;
            b->OnStart();
            any = true;
        }
        if (scene.BehaviourListVersion() == version) {
            waiting.resize(kept);
        } else {
            for (std::size_t i = next; i < list.size(); ++i) {
                Behaviour* b = list[i];
                if (!b || b->_started || !b->_created || !b->IsActiveAndEnabled()) continue;
                b->_started = true;
                b->OnStart();
                any = true;
            }
        }
        scene.AwakenPending();
        if (!any && !scene.HasNewBehaviours()) break;
    }
}

namespace {
template <class F>
void ForEachRunning(Scene& scene, F f) {
    auto& list = scene.Behaviours();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (b && b->HasStarted() && b->IsActiveAndEnabled()) f(b);
    }
}

// The same for one of the per-frame handlers: behaviours whose class lacks it are passed over.
// The behaviours are taken from the scene's index of those with the handler;
// should a handler reshape the run list (insert or compact it), the rest of the
// pass goes on over the list itself from where it was, as a plain walk would.
template <class F>
void ForEachRunningWith(Scene& scene, unsigned handler, F f) {
    auto& list = scene.Behaviours();
    const std::vector<std::uint32_t>& with = scene.BehavioursWith(handler);
    const unsigned long long version = scene.BehaviourListVersion();
    std::size_t next = 0;  // the list index a plain walk would look at next
    for (std::size_t k = 0; k < with.size() && scene.BehaviourListVersion() == version; ++k) {
        const std::size_t i = with[k];
        Behaviour* b = list[i];
        if (b && b->HasStarted() && b->IsActiveAndEnabled()) f(b);
        next = i + 1;
    }
    if (scene.BehaviourListVersion() == version) return;
    for (std::size_t i = next; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (b && (b->HandlerMask() & handler) && b->HasStarted() && b->IsActiveAndEnabled()) f(b);
    }
}
}  // namespace

void Engine::FixedPhase() {
    _fixedAccumulator += time.deltaTime;
    const double step = time.fixedDeltaTime;
    const double frameTime = time.gameTime;
    while (_fixedAccumulator + 1e-7 >= step) {
        _fixedAccumulator -= step;
        time.fixedTime += step;
        time.gameTime = time.fixedTime;
        time.inFixedStep = true;
        const auto started = std::chrono::steady_clock::now();
        ForEachRunningWith(scene, Behaviour::kFixedStepHandler, [](Behaviour* b) { b->OnFixedStep(); });
        physics.Step(time.fixedDeltaTime);
        lastFixedStepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        time.inFixedStep = false;
    }
    time.gameTime = frameTime;
}

void Engine::Frame(float realDelta) {
    if (!(realDelta >= 0)) realDelta = 0;
    // 1. input and time
    SampleInput();
    debug.Clear();
    time.unscaledDeltaTime = realDelta;
    time.deltaTime = std::min(realDelta, time.maxDeltaTime) * time.timeScale;
    time.realTime += realDelta;
    time.gameTime += time.deltaTime;
    ++time.frameCount;
    if (!(screenSize == _laidOutFor)) {
        _laidOutFor = screenSize;
        scene.ForEachObject([&](SceneObject& o) {
            if (auto* c = o.Get<Canvas>()) c->Layout(screenSize);
        });
    }
    // 2. start-up
    StartPhase();
    for (SceneObject* root : scene.Roots())
        if (auto* canvas = root->Get<Canvas>())
            canvas->NoteShown(!root->IsDestroyed() && root->ActiveInHierarchy() && canvas->Enabled(), time.frameCount);
    if (input.pointer.pressed) DispatchPointerPress(input.pointer.position);
    // 3. fixed steps, physics, contacts
    FixedPhase();
    // 4. per frame
    ForEachRunningWith(scene, Behaviour::kFrameHandler, [](Behaviour* b) { b->OnFrame(); });
    // 5. routines
    _routines->Resume(time.realTime, time.gameTime);
    // 6. tweens
    tweens.Advance(time.deltaTime);
    // 7. late frame
    ForEachRunningWith(scene, Behaviour::kLateFrameHandler, [](Behaviour* b) { b->OnLateFrame(); });
    // 8. removals and scene loads
    scene.RemoveDestroyed();
    if (!_pendingScene.empty()) DoSceneLoad();
    if (betweenFrames) betweenFrames();
    // The frame's stored values reach the store in one transaction, and its log
    // lines reach the file together: no disk work per coin or per line.
    settings->Flush();
    log.Flush();
}

void Engine::RunFrames(int n, float realDelta) {
    for (int i = 0; i < n; ++i) Frame(realDelta);
}

void Engine::RunSeconds(double seconds, float realDelta) {
    double end = time.realTime + seconds - 1e-9;
    while (time.realTime < end) Frame(realDelta);
}

void Engine::RegisterScene(const std::string& name, std::function<void(Engine&)> builder) {
    _sceneBuilders[name] = std::move(builder);
}

// Only notes the name, so a handler can ask in the middle of a phase; the last name asked for
// before the load wins.
void Engine::LoadScene(const std::string& name) { _pendingScene = name; }

void Engine::DoSceneLoad() {
    std::string name;
    // Emptied before loading, so a LoadScene made by the builder stays pending for the next frame.
    name.swap(_pendingScene);
    LoadSceneNow(name);
}

void Engine::LoadSceneNow(const std::string& name) {
    auto it = _sceneBuilders.find(name);
    if (it == _sceneBuilders.end()) {
        log.Write("scene \"" + name + "\" is not registered; nothing loaded");
        return;
    }
    scene.Clear();
    _mainCamera = nullptr;
    ++_sceneLoads;
    it->second(*this);
    // A size no screen has, so the next frame lays out the new scene's canvases.
    _laidOutFor = Vec2{-1, -1};
}

Camera* Engine::MainCamera() const {
    // Asked many times a frame: the tag is compared as a literal (no guarded static, no call).
    constexpr std::string_view kMainCameraTag = "MainCamera";
    if (Camera* c = _mainCamera.Get(); c && c->IsActiveAndEnabled() && std::string_view(c->Object().tag) == kMainCameraTag)
        return c;
    Camera* found = nullptr;
    Camera* any = nullptr;
    scene.ForEachObject([&](SceneObject& o) {
        if (found || o.IsDestroyed() || !o.ActiveInHierarchy()) return;
        if (auto* c = o.Get<Camera>()) {
            if (!c->Enabled()) return;
            if (o.tag == "MainCamera") found = c;
            else if (!any) any = c;
        }
    });
    _mainCamera = found;
    return found ? found : any;
}

void Engine::SetApplicationPaused(bool paused) {
    if (applicationPauseObserver) applicationPauseObserver(paused);
    ForEachRunning(scene, [paused](Behaviour* b) { b->OnApplicationPause(paused); });
}

void Log(std::string_view line) { Engine::Get().log.Write(line); }

void PlayHaptic(HapticKind kind) {
    // Without a haptics service the call does nothing, so game code needs no check.
    if (auto* h = Engine::Get().haptics) h->Play(kind);
}

void PlaySound(SoundCue cue, int amount) {
    if (auto* s = Engine::Get().sound) s->Play(cue, amount);
}

SceneObject* Instantiate(const SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent) {
    return Engine::Get().scene.Instantiate(source, position, rotation, parent);
}

void Destroy(SceneObject* o) { Engine::Get().scene.Destroy(o); }
