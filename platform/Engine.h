// Engine: the frame loop, time, input, and the services every behaviour uses.
//
// One frame (Frame):
//  1. input is sampled (pressed / released this frame, held, position);
//  2. dormant objects are awoken; behaviours that have not started get their
//     start-up in execution order; ones created during this phase start in it;
//     then a pointer press this frame reaches the collider under the pointer;
//  3. zero or more fixed steps (0.02 s of game time each, from an accumulator):
//     every fixed handler, one physics step, then that step's contact events;
//  4. every per-frame handler;
//  5. routines whose wait is over resume;
//  6. tweens advance by the frame's game time;
//  7. every late-frame handler;
//  8. destroyed objects are removed and a requested scene load happens;
//     then the frame's stored values are flushed to the store (one
//     transaction) and the device log to its file;
//  9. the front end draws (windowed only; outside the engine).
// Time: game time is scaled by timeScale; one frame's step is capped at 1/3 s.
// While a fixed step runs, gameTime reads that step's own time (a multiple of
// the fixed step), so two steps of one frame see two different times.
// Headless runs drive Frame with a fixed real step (1/60 s by default), so every
// run is deterministic.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/Services.h"
#include "platform/DebugLines.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Ref.h"
#include "platform/Scene.h"
#include "platform/Settings.h"
#include "platform/Tween.h"

class Camera;
class RoutineScheduler;

struct TimeState {
    double gameTime = 0;          // seconds of scaled time since start; inside a fixed step, that step's time
    double fixedTime = 0;         // game time at the end of the last fixed step
    double realTime = 0;          // seconds of unscaled time since start
    float deltaTime = 0;          // this frame's game-time step
    float unscaledDeltaTime = 0;  // this frame's real-time step
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maxDeltaTime = 1.0f / 3.0f;
    int targetFrameRate = -1;     // asked for by the game; the front end honours it
    long long frameCount = 0;
    bool inFixedStep = false;
};

struct PointerState {
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
    bool held = false;
    Vec2 position;          // pixels from the bottom left
};

// What the front end or a test feeds in; sampled into Engine::Input at frame start.
struct InputFeed {
    bool down = false;
    Vec2 position;
    bool pressEdge = false, releaseEdge = false;
    bool spaceHeld = false;
    void Press(Vec2 p) { down = true; position = p; pressEdge = true; }
    void MoveTo(Vec2 p) { position = p; }
    void Release() { down = false; releaseEdge = true; }
};

struct InputState {
    PointerState pointer;
    bool spaceHeld = false;
};

struct EngineConfig {
    std::string dataDirectory;  // empty: in-memory settings, no log file
    uint64_t seed = 12345;
    bool logToStderr = false;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine (one at a time). Inline: behaviours read the clock
    // and the services through it many times per step.
    static Engine& Get() {
        if (!s_running) [[unlikely]]
            NoEngine();
        return *s_running;
    }
    static bool Exists() { return s_running != nullptr; }

    // Runs one frame whose real duration is realDelta seconds.
    void Frame(float realDelta);
    // Headless: n frames of realDelta each.
    void RunFrames(int n, float realDelta = 1.0f / 60.0f);
    // Headless: frames until seconds of real time have passed.
    void RunSeconds(double seconds, float realDelta = 1.0f / 60.0f);

    // Scenes by name; loading one clears every object not marked to survive and builds it anew.
    void RegisterScene(const std::string& name, std::function<void(Engine&)> builder);
    void LoadScene(const std::string& name);     // at the end of this frame
    void LoadSceneNow(const std::string& name);  // at once (start-up, tests)
    bool HasScene(const std::string& name) const { return _sceneBuilders.count(name) > 0; }
    int SceneLoads() const { return _sceneLoads; }
    // Whether a frame as long (in game time) as the last one would run a fixed step:
    // a frame that runs none never lets the fixed handlers see this frame's input.
    bool FixedStepDueNextFrame() const {
        return _fixedAccumulator + time.deltaTime + 1e-7 >= time.fixedDeltaTime;
    }

    // The first active camera on an object tagged "MainCamera" (else any camera).
    Camera* MainCamera() const;
    void SetApplicationPaused(bool paused);
    // A press of the primary pointer goes to the behaviours of the topmost UI
    // image or sprite under it with a behaviour that takes presses, else to
    // those of the first collider under it (triggers included). Frame calls it
    // for every press.
    void DispatchPointerPress(Vec2 screen);

    TimeState time;
    InputFeed feed;
    InputState input;
    Vec2 screenSize{720, 1280};
    std::string dataDirectory;

    Scene scene;
    PhysicsWorld physics;
    TweenSystem tweens;
    DeviceLog log;
    Random random;
    DebugLines debug;
    // Wall-clock seconds the last fixed step took (behaviours and physics), for development views.
    double lastFixedStepSeconds = 0;
    std::unique_ptr<StoredSettings> settings;
    RoutineScheduler& routines() { return *_routines; }
    const RoutineScheduler& routines() const { return *_routines; }

    // Outside services; the app or a test installs them. Null ones do nothing.
    IHaptics* haptics = nullptr;
    ISound* sound = nullptr;
    IAdsSdk* ads = nullptr;
    IAnalytics* analytics = nullptr;
    // Called between frames (after phase 8) so service events reach the game on the main thread.
    std::function<void()> betweenFrames;
    // Told of every SetApplicationPaused call before the behaviours are (a replay
    // recorder writes it down: it reaches the game between frames).
    std::function<void(bool paused)> applicationPauseObserver;

private:
    [[noreturn]] static void NoEngine();
    static inline Engine* s_running = nullptr;

    void SampleInput();
    void StartPhase();
    void FixedPhase();
    void DoSceneLoad();

    std::unique_ptr<RoutineScheduler> _routines;
    std::unique_ptr<StderrLogSink> _stderrSink;
    std::unique_ptr<FileLogSink> _fileSink;
    std::map<std::string, std::function<void(Engine&)>> _sceneBuilders;
    std::string _pendingScene;
    mutable Ref<Camera> _mainCamera;
    Vec2 _laidOutFor{-1, -1};
    double _fixedAccumulator = 0;
    int _sceneLoads = 0;
};

// Short-hands for behaviours.
inline TimeState& Time() { return Engine::Get().time; }
inline const InputState& Input() { return Engine::Get().input; }
inline Scene& CurrentScene() { return Engine::Get().scene; }
inline StoredSettings& Settings() { return *Engine::Get().settings; }
void Log(std::string_view line);
void PlayHaptic(HapticKind kind);
// The sound of a moment of play; nothing without a sound service.
void PlaySound(SoundCue cue, int amount = 0);
SceneObject* Instantiate(const SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
void Destroy(SceneObject* o);
inline DebugLines& Debug() { return Engine::Get().debug; }
inline Random& Rand() { return Engine::Get().random; }
