// ReplayRecorder: writes down a run as it is played (see app/Replay.h). It
// keeps the whole run in memory (so the windowed game can save the run so far
// at any moment) and, when given a file, also appends every frame to it
// before the frame runs, so that a run that crashes still leaves the input
// that led there on disk.
#pragma once

#include <cstdio>
#include <string>

#include "app/Replay.h"

class Engine;
class LocalAdsSdk;
struct Game;

class ReplayRecorder {
public:
    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Starts on a freshly created game. streamPath empty: memory only. It also
    // hooks the application pause and the player's closing of an ad, which
    // reach the game between frames. False with a message when the file cannot be written.
    bool Begin(Game& game, const std::string& streamPath, std::string& error);
    // Right before each engine frame, with that frame's real step.
    void BeforeFrame(const Engine& e, float dt);
    // Right after each engine frame: takes the periodic hash.
    void AfterFrame(const Engine& e);
    // Writes the end line with the final hash to the stream (if any) and stops.
    void Finish(const Engine& e, const std::string& result);

    const Replay& Recording() const { return _replay; }
    size_t Frames() const { return _replay.frames.size(); }
    bool Active() const { return _active; }
    // The file could not be written to the end (full disk, failing device):
    // the recording on disk is cut short.
    bool StreamFailed() const { return _streamFailed; }

private:
    void Call(ReplayCall c);
    void Write(const std::string& text);

    Replay _replay;
    ReplayFrame _last{};
    Vec2 _screen;
    uint32_t _pendingFirst = 0;
    std::FILE* _stream = nullptr;
    std::string _streamPath;
    Engine* _engine = nullptr;
    LocalAdsSdk* _ads = nullptr;
    bool _active = false;
    bool _streamFailed = false;
};
