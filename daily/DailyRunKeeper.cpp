#include "daily/DailyRunKeeper.h"

#include <algorithm>
#include <cmath>

#include "daily/DailyResults.h"
#include "daily/DailySeed.h"
#include "daily/DailyTrack.h"
#include "ghost/GhostContext.h"
#include "ghost/GhostSampler.h"
#include "level/Global.h"
#include "level/LevelUi.h"
#include "level/OptionKeys.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "runner/PlayerController.h"

REGISTER_BEHAVIOUR(DailyRunKeeper);

namespace {
// A run longer than three minutes is not kept as a ghost (levels take well under one).
constexpr size_t kStepsKept = 50 * 180;
constexpr size_t kBoxesPerStepReserved = 48;
constexpr uint32_t kBoxesSampled = 256;
// The ghost brakes and stands at the finish for this long after it.
constexpr uint32_t kStepsAfterFinish = 150;

bool Active(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }

GhostPose sampled[kBoxesSampled];
}  // namespace

GhostTrack& DailyRunKeeper::Recording() {
    static GhostTrack track;
    return track;
}

void DailyRunKeeper::OnCreate() {
    // Inside the scene load, before any start-up draws the track: every
    // attempt at the day's track, from the menu or the command line, first or
    // tenth of a session, starts the random stream from the day's seed.
    if (DailyTrack::Active()) Engine::Get().random.Seed(DailySeed::Seed(DailyTrack::InPlay));
}

void DailyRunKeeper::OnStart() {
    ShownGhosts().Clear();
    if (!DailyTrack::Active()) return;
    const std::string& dir = Engine::Get().dataDirectory;
    if (dir.empty()) return;
    const std::string path = GhostContext::DailyBestPath(dir, DailyTrack::InPlay);
    GhostTrack loaded;
    std::string error;
    if (!LoadGhost(path, loaded, error)) {
        _ownProblem = error;
        return;
    }
    if (!GhostFits(loaded, GhostContext::SimulationVersion, GhostContext::DailyTrackKey(DailyTrack::InPlay), error)) {
        _ownProblem = path + ": not shown, " + error;
        Log(_ownProblem.c_str());
        return;
    }
    _own = std::move(loaded);
    _own.name = "YOUR BEST";
    _haveOwn = true;
}

void DailyRunKeeper::OnFixedStep() {
    if (!DailyTrack::Active() || !_started || _over) return;
    if (_finished && _stepsAfterFinish >= kStepsAfterFinish) return;
    Global* g = Global::Main();
    if (!g) return;
    GhostTrack& rec = Recording();
    GhostPose runner;
    uint32_t count = 0;
    if (GhostSampler::Sample(*g, runner, sampled, kBoxesSampled, count) && rec.frames.size() < kStepsKept)
        rec.AddStep(runner, sampled, count);
    ++_steps;
    if (_finished) ++_stepsAfterFinish;
}

void DailyRunKeeper::OnFrame() {
    if (!DailyTrack::Active()) return;
    Global* g = Global::Main();
    if (!g) return;
    StoredSettings& settings = Settings();
    if (!_started && !Global::GameStop) {
        _started = true;
        DailyResults::RecordAttempt(settings, DailyTrack::InPlay);
        GhostTrack& rec = Recording();
        rec.Clear();
        rec.Reserve(kStepsKept, kBoxesPerStepReserved);
    }
    if (!_started || _over || _recorded) return;
    if (!_finished && Active(g->GameOverCanvas)) {
        _over = true;
        return;
    }
    if (!_finished && Active(g->EndGameCanvas)) {
        _finished = true;
        _finishedAt = Time().realTime;
    }
    if (!_finished) return;
    // The height is read off the markers a second after the finish, and the
    // score counts up to its multiplied value in about one more.
    const auto* pc = g->Player ? g->Player->Get<PlayerController>() : nullptr;
    if (Time().realTime < _finishedAt + 1.2) return;
    const bool counted = (pc && pc->MaxHeighReached == 0) || Global::CurrentScore == Global::TargetScore;
    if (!counted || _stepsAfterFinish < kStepsAfterFinish) return;
    Finish();
}

void DailyRunKeeper::Finish() {
    _recorded = true;
    Global* g = Global::Main();
    const auto* pc = g && g->Player ? g->Player->Get<PlayerController>() : nullptr;
    const int score = TruncToInt(Global::CurrentScore);
    const int height = pc ? pc->MaxHeighReached : 0;
    if (!DailyResults::RecordFinish(Settings(), DailyTrack::InPlay, score, height)) return;
    const std::string& dir = Engine::Get().dataDirectory;
    if (dir.empty()) return;
    GhostTrack& rec = Recording();
    rec.simulationVersion = GhostContext::SimulationVersion;
    rec.trackKey = GhostContext::DailyTrackKey(DailyTrack::InPlay);
    rec.name = "YOUR BEST";
    rec.score = score;
    rec.height = height;
    std::string error;
    if (!SaveGhost(rec, GhostContext::DailyBestPath(dir, DailyTrack::InPlay), error)) Log(error.c_str());
}

void DailyRunKeeper::OnLateFrame() {
    GhostFigures& shown = ShownGhosts();
    shown.Clear();
    if (!_haveOwn || DailyTrack::GhostsHidden || !OptionKeys::IsOn(Settings(), OptionKeys::GhostsOn)) return;
    const int opacity = std::clamp(Settings().Read(GhostContext::OpacityKey, GhostContext::kDefaultOpacity), 0, 100);
    const GhostFrame* f = nullptr;
    if (opacity == 0 || !_own.Step(_steps, f)) return;
    GhostFigure& fig = shown.figures[shown.count++];
    fig.label = _own.name.c_str();
    fig.runner = f->runner;
    fig.boxes = _own.BoxesOf(*f);
    fig.boxCount = f->boxCount;
    fig.tint = Color(0.7f, 0.9f, 1.0f, 1);
    // Faded as it nears the camera, so it never hides the player's own tower.
    float near = 1;
    if (Camera* cam = Engine::Get().MainCamera()) {
        const Vec3 d = f->runner.position - cam->Object().Position();
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        near = 0.2f + 0.8f * std::clamp((dist - 8.0f) / 12.0f, 0.0f, 1.0f);
    }
    fig.alpha = static_cast<float>(opacity) / 100.0f * near;
}
