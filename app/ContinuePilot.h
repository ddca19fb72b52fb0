// ContinuePilot: after a run, taps the continue control once it has been on
// the screen for half a second, as a player going on to the next try would.
// With the autopilot, a window playing for the leaderboard plays one run after
// another, each one sent. It sees only what is on the screen and touches no
// game state.
#pragma once

class Engine;

class ContinuePilot {
public:
    static constexpr int kShownFrames = 30;

    // Call once before every engine frame (after the autopilot's).
    void BeforeFrame(Engine& e);
    // The tap went in: the scene reloads for the next try.
    bool Tapped() const { return _tapped; }

private:
    int _shownFor = 0;
    bool _tapped = false, _lifted = false;
};
