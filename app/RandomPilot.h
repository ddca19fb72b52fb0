// RandomPilot: the erratic player of soak runs. It presses start, then drags
// to and fro at random speeds, lifts the finger, taps anywhere on the screen
// and now and then switches the application away and back (between two frames,
// as the window runs none while it is away), all at random
// moments from a generator of its own (the game's random stream is left
// alone, so a seed still fixes the run). It plays only through the pointer
// and the application pause, like someone who has never seen the game. Once
// the run is over it lets go, so the result is what the run made it.
#pragma once

#include <cstdint>

#include "platform/Random.h"

class Engine;

class RandomPilot {
public:
    explicit RandomPilot(uint64_t seed) : _random(seed ^ 0x5A11D0E5ull) {}
    // Call once before every engine frame.
    void BeforeFrame(Engine& e);

private:
    enum class Act { Wait, Drag, Lift, Tap, Away };
    void Choose(Engine& e);

    Random _random;
    Act _act = Act::Wait;
    int _framesLeft = 0;
    float _x = 0, _y = 0, _vx = 0;
    bool _pressedStart = false;
    bool _playing = false;
    int _frames = 0;
};
