/*
 * Plays a recorded run into a live game and finds where it departs from the recording. The replay
 * is checked with CheckReplayFits, its header goes into the options the game is built from, and
 * Begin follows. Then each frame takes ApplyNext, an engine frame with the returned step, and
 * CheckAfterFrame. _next counts the frames handed over, so after a frame has run it equals that
 * frame's number as the checks count it.
 */
#include "app/ReplayPlayer.h"

#include "app/GameSetup.h"
#include "app/GameStateHash.h"
#include "platform/Engine.h"
#include "platform/services/LocalAdsSdk.h"

bool CheckReplayFits(const Replay& r, const std::string& replayPath, const std::string& scenePath,
                     std::string& error) {
    // The game's release may differ (a new menu changes no run); the simulation may not.
    if (r.simulationVersion != SimulationVersion()) {
        error = replayPath + ": recorded on simulation version " + std::to_string(r.simulationVersion) +
                " (game " + r.gameVersion + "); this game runs simulation version " +
                std::to_string(SimulationVersion()) + ", which cannot play it as it was";
        return false;
    }
    uint64_t sceneHash = 0;
    if (!SceneContentHash(scenePath, sceneHash, error)) return false;
    if (sceneHash != r.sceneHash) {
        error = replayPath + ": recorded on other scene content (scene hash " + HashText(r.sceneHash) + ") than " +
                scenePath + " (" + HashText(sceneHash) + ")";
        return false;
    }
    return true;
}

void ApplyReplayHeader(const Replay& r, GameOptions& options) {
    options.seed = r.seed;
    options.level = 0;
    // These point into r, so r must outlive every use of the options.
    options.storedValues = &r.stored;
    options.classValues = &r.classValues;
    options.headlessAds = r.adsCloseThemselves;
}

void ReplayPlayer::Begin(Game& game) {
    game.engine->screenSize = _replay.screen;
    _ads = game.ads.get();
    _next = _check = 0;
    _diverged = _lastGood = 0;
}

// Call only while Done() is false, as the index is not tested. Calls go in before the input, since
// they happened ahead of the frame.
float ReplayPlayer::ApplyNext(Engine& e) {
    const ReplayFrame& f = _replay.frames[_next++];
    for (uint32_t i = f.firstCall; i < f.firstCall + f.callCount; ++i) {
        const ReplayCall& c = _replay.calls[i];
        switch (c.kind) {
            case ReplayCall::Kind::Pause: e.SetApplicationPaused(true); break;
            case ReplayCall::Kind::Resume: e.SetApplicationPaused(false); break;
            case ReplayCall::Kind::CloseAd:
                if (_ads) _ads->CloseInterstitial();
                break;
            case ReplayCall::Kind::Screen: e.screenSize = c.screen; break;
        }
    }
    e.feed.down = f.down;
    e.feed.position = f.position;
    e.feed.pressEdge = f.pressEdge;
    e.feed.releaseEdge = f.releaseEdge;
    e.feed.spaceHeld = f.space;
    return f.dt;
}

// Also true when no hash was recorded for this frame.
bool ReplayPlayer::CheckAfterFrame(const Engine& e) {
    while (_check < _replay.checks.size() && _replay.checks[_check].frame < _next) ++_check;
    if (_check >= _replay.checks.size() || _replay.checks[_check].frame != _next) return true;
    const ReplayCheck& c = _replay.checks[_check++];
    if (GameStateHash(e) == c.hash) {
        // Frozen after the first mismatch, so the two numbers bracket the split: good at 120 and
        // diverged at 180 puts it in frames 121 to 180.
        if (!_diverged) _lastGood = c.frame;
        return true;
    }
    if (!_diverged) _diverged = c.frame;
    return false;
}
