// RunKeeper: keeps the replay of the player's last run and of their best run
// in the data directory (replays/last-run.swayreplay, replays/best-run.swayreplay),
// so a bug met in play can be attached to a report and played again.
//
// The windowed game records the whole session from its launch (a level's
// start depends on everything played before it in the same session), so each
// kept file is the session up to the end of that run: it plays back headless
// and in the window like any other replay. A run ends when the scene reloads
// for the next try (after the result or the game-over screen) or when the
// game closes. The best run is one during which the stored best score rose,
// or the first kept run when there is no best file yet.
#pragma once

#include <string>

class Engine;
class ReplayRecorder;

class RunKeeper {
public:
    RunKeeper(const ReplayRecorder& recorder, const std::string& dataDirectory);
    // After every engine frame.
    void AfterFrame(Engine& e);
    // When the game closes: the run in progress, if it got anywhere, is the last one.
    void Close(Engine& e);

    std::string LastPath() const { return _dir + "/last-run.swayreplay"; }
    std::string BestPath() const { return _dir + "/best-run.swayreplay"; }

private:
    void Keep(Engine& e, const char* result);

    const ReplayRecorder& _recorder;
    std::string _dir;
    int _sceneLoads = -1;
    int _bestAtStart = 0;
    bool _started = false, _finished = false, _over = false;
    size_t _keptFrames = 0;
};
