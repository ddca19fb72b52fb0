// ReplayPlayer: feeds a recorded run (app/Replay.h) back into a game made from
// its header, frame by frame, and compares the state hashes on the way.
#pragma once

#include <cstdint>
#include <string>

#include "app/Replay.h"

class Engine;
class LocalAdsSdk;
struct Game;
struct GameOptions;

// Refuses a replay this game cannot play as it was made: another game
// version, or other scene content than the file at scenePath. The message
// says which and what both sides are.
bool CheckReplayFits(const Replay& r, const std::string& replayPath, const std::string& scenePath,
                     std::string& error);
// The game options that rebuild the run's start (seed, stored values, ads).
void ApplyReplayHeader(const Replay& r, GameOptions& options);

class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& r) : _replay(r) {}

    // Puts the recorded screen size in place; call once on the new game.
    void Begin(Game& game);
    bool Done() const { return _next >= _replay.frames.size(); }
    // Frames played so far.
    size_t Played() const { return _next; }
    size_t Total() const { return _replay.frames.size(); }
    // Hands the next frame's calls and input to the engine; returns its real step.
    float ApplyNext(Engine& e);
    // After that frame ran: compares a periodic hash recorded for it. False on
    // the first mismatch (FirstDivergence says where).
    bool CheckAfterFrame(const Engine& e);
    // 0 while every hash so far matched; else the first frame whose hash differed.
    uint32_t FirstDivergence() const { return _diverged; }
    // The frame of the last periodic hash that matched (0: none yet).
    uint32_t LastGoodCheck() const { return _lastGood; }

private:
    const Replay& _replay;
    LocalAdsSdk* _ads = nullptr;
    size_t _next = 0;
    size_t _check = 0;
    uint32_t _diverged = 0;
    uint32_t _lastGood = 0;
};
