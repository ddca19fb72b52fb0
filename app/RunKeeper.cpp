/*
 * Watches the session frame by frame to find where a run starts, how it ends and when the scene
 * reloads, then saves the recording so far. It relies on the recorder having already taken in the
 * current frame, since the hash saved is that of the engine's present state.
 */
#include "app/RunKeeper.h"

#include <filesystem>

#include "app/GameStateHash.h"
#include "app/ReplayRecorder.h"
#include "level/Global.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Settings.h"

namespace {
bool Active(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
}  // namespace

RunKeeper::RunKeeper(const ReplayRecorder& recorder, const std::string& dataDirectory)
    : _recorder(recorder), _dir(dataDirectory + "/replays") {}

void RunKeeper::AfterFrame(Engine& e) {
    // The first call only sets the baseline, so the initial scene load does not count as a reload.
    if (_sceneLoads < 0) {
        _sceneLoads = e.SceneLoads();
        _bestAtStart = e.settings->Read(StoredKeys::BestScore, 0);
    }
    if (e.SceneLoads() != _sceneLoads) {
        // This frame reloaded the scene: the run before it is over.
        _sceneLoads = e.SceneLoads();
        // Must come before the resets below: Keep still needs the old run's _bestAtStart.
        if (_started) Keep(e, _finished ? "finish" : _over ? "game over" : "unfinished");
        _started = _finished = _over = false;
        _bestAtStart = e.settings->Read(StoredKeys::BestScore, 0);
        return;
    }
    Global* g = Global::Main();
    if (!g) return;
    if (!Global::GameStop) _started = true;
    // The first result screen seen decides the result; later ones are ignored.
    if (_started && !_finished && !_over) {
        if (Active(g->EndGameCanvas)) _finished = true;
        else if (Active(g->GameOverCanvas)) _over = true;
    }
}

void RunKeeper::Close(Engine& e) {
    // Skips a save when no frame was recorded since the last one.
    if (_started && _recorder.Frames() > _keptFrames)
        Keep(e, _finished ? "finish" : _over ? "game over" : "unfinished");
}

void RunKeeper::Keep(Engine& e, const char* result) {
    std::error_code ec;
    std::filesystem::create_directories(_dir, ec);
    const uint64_t hash = GameStateHash(e);
    const size_t frames = _recorder.Frames();
    std::string error;
    if (!SaveReplay(_recorder.Recording(), frames, hash, result, LastPath(), error)) {
        e.log.Write("replay: " + error);
        return;
    }
    _keptFrames = frames;
    // With 12 at the start, 15 now replaces the best file; 12 again does so only if none exists.
    const bool better = e.settings->Read(StoredKeys::BestScore, 0) > _bestAtStart;
    if (better || !std::filesystem::exists(BestPath(), ec)) {
        std::filesystem::copy_file(LastPath(), BestPath(), std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) e.log.Write("replay: cannot keep the best run (" + ec.message() + ")");
    }
}
