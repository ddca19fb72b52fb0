/*
 * Records a live run as a Replay. Begin copies the starting values and hooks callbacks into the
 * engine and the ads; BeforeFrame and AfterFrame then go around each engine frame, and Finish adds
 * the final hash. Callbacks append to calls as things happen, and BeforeFrame gives the new frame
 * all those not yet claimed. With a stream path, each line also goes to disk as it is made.
 */
#include "app/ReplayRecorder.h"

#include <cerrno>
#include <cstring>

#include "app/GameSetup.h"
#include "app/GameStateHash.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/services/LocalAdsSdk.h"

// The callbacks capture this, so they must be unhooked before the recorder goes. The engine and
// the ads must still be alive here.
ReplayRecorder::~ReplayRecorder() {
    if (_engine) _engine->applicationPauseObserver = nullptr;
    if (_ads) _ads->closedByPlayer = nullptr;
    if (_stream) std::fclose(_stream);
}

bool ReplayRecorder::Begin(Game& game, const std::string& streamPath, std::string& error) {
    Engine& e = *game.engine;
    _replay = Replay{};
    _streamFailed = false;
    _replay.gameVersion = GameVersion();
    _replay.simulationVersion = SimulationVersion();
    if (!SceneContentHash(game.scenePath, _replay.sceneHash, error)) return false;
    _replay.seed = game.seed;
    _replay.stored = game.startValues;
    _replay.classValues = game.startClassValues;
    auto level = game.startValues.find(StoredKeys::CurrentLevel);
    _replay.level = level == game.startValues.end() ? 1 : level->second;
    _replay.adsCloseThemselves = game.adsCloseThemselves;
    // _screen starts equal to the header's size, so the first frame records a change only if the
    // size has moved since.
    _replay.screen = _screen = e.screenSize;
    _last = ReplayFrame{};
    _pendingFirst = 0;
    // A name with a space would give the "stored" line a fourth word, which LoadReplay refuses.
    // Checked before the stream is opened.
    for (const auto& [key, value] : _replay.stored)
        if (key.empty() || key.find_first_of(" \t\r\n") != std::string::npos) {
            error = "the stored value \"" + key + "\" has a name a replay cannot hold";
            return false;
        }
    if (!streamPath.empty()) {
        _stream = std::fopen(streamPath.c_str(), "wb");
        if (!_stream) {
            error = streamPath + ": cannot write the replay (" + std::strerror(errno) + ")";
            return false;
        }
        _streamPath = streamPath;
        Write(_replay.HeaderText());
    }
    // Hooks go in after the last step that can fail, so a failed Begin installs none.
    _engine = &e;
    e.applicationPauseObserver = [this](bool paused) {
        Call({paused ? ReplayCall::Kind::Pause : ReplayCall::Kind::Resume, {}});
    };
    _ads = game.ads.get();
    if (_ads) _ads->closedByPlayer = [this] { Call({ReplayCall::Kind::CloseAd, {}}); };
    _active = true;
    return true;
}

void ReplayRecorder::Call(ReplayCall c) {
    // The hooks stay in place after Finish until the destructor runs; this test drops what they
    // report by then.
    if (_active) _replay.calls.push_back(c);
}

void ReplayRecorder::BeforeFrame(const Engine& e, float dt) {
    if (!_active) return;
    // Size changes are found by comparison, not by a callback. This must precede the call count
    // below, so that the change belongs to this frame.
    if (!(e.screenSize == _screen)) {
        _screen = e.screenSize;
        Call({ReplayCall::Kind::Screen, _screen});
    }
    ReplayFrame f;
    f.dt = dt;
    f.down = e.feed.down;
    f.pressEdge = e.feed.pressEdge;
    f.releaseEdge = e.feed.releaseEdge;
    f.space = e.feed.spaceHeld;
    f.position = e.feed.position;
    f.firstCall = _pendingFirst;
    // With 3 calls already claimed and 5 now in the list, this frame gets calls 3 and 4, and the
    // next starts at 5.
    f.callCount = static_cast<uint32_t>(_replay.calls.size()) - _pendingFirst;
    _pendingFirst = static_cast<uint32_t>(_replay.calls.size());
    _replay.frames.push_back(f);
    // On disk before the frame runs: if it crashes, its input is already kept.
    if (_stream) Write(_replay.FrameLine(_replay.frames.size() - 1));
}

void ReplayRecorder::AfterFrame(const Engine& e) {
    // BeforeFrame has already added this frame, so the size is its number counted from 1: hashes
    // fall after frames 60, 120 and so on.
    if (!_active || _replay.frames.size() % Replay::kCheckEvery != 0) return;
    ReplayCheck c{static_cast<uint32_t>(_replay.frames.size()), GameStateHash(e)};
    _replay.checks.push_back(c);
    if (_stream) Write(_replay.CheckLine(c));
}

void ReplayRecorder::Finish(const Engine& e, const std::string& result) {
    if (!_active) return;
    _replay.ended = true;
    _replay.finalHash = GameStateHash(e);
    _replay.result = result;
    if (_stream) {
        // Write closes the stream and clears _stream when it fails, hence the second test before
        // the close.
        Write(Replay::EndLine(_replay.frames.size(), _replay.finalHash, result));
    }
    // Written data can still fail at the close (a full disk found late).
    if (_stream) {
        if (std::fclose(_stream) != 0) {
            std::fprintf(stderr, "swaystack: %s: the replay could not be written to its end (%s)\n",
                         _streamPath.c_str(), std::strerror(errno));
            _streamFailed = true;
        }
        _stream = nullptr;
    }
    _active = false;
}

void ReplayRecorder::Write(const std::string& text) {
    if (!_stream) return;
    // Flushing each line hands it to the system, so it outlives a crash of the game. After a
    // failure the stream is dropped, while recording in memory goes on.
    if (std::fwrite(text.data(), 1, text.size(), _stream) != text.size() || std::fflush(_stream) != 0) {
        std::fprintf(stderr, "swaystack: %s: the replay could not be written further (%s)\n", _streamPath.c_str(),
                     std::strerror(errno));
        std::fclose(_stream);
        _stream = nullptr;
        _streamFailed = true;
    }
}
