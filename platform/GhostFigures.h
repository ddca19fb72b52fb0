// GhostFigures: the recorded runs to draw over this frame, as translucent
// runners with their towers. The game fills it late in each frame; the front
// ends only read it. A ghost has no collider, no body and no sound, and
// nothing here is part of a run's state: drawing ghosts or not never changes
// how a run goes.
#pragma once

#include <cstdint>

#include "common/Math.h"

struct GhostPose {
    Vec3 position;
    Quat rotation;
    float width = 1;  // a box's sideways scale (boxes come widened); 1 for the runner
};

struct GhostFigure {
    const char* label = "";             // "YOUR BEST", "THE DAY'S BEST", a player's name
    GhostPose runner;
    const GhostPose* boxes = nullptr;   // the tower, bottom box first
    uint32_t boxCount = 0;
    float alpha = 0;                    // 0..1: the opacity setting, faded near the camera
    Color tint{0.75f, 0.9f, 1.0f, 1};   // one colour per ghost, so two are told apart
};

struct GhostFigures {
    static constexpr int kMax = 3;  // more than three at once is a crowd, not a race
    GhostFigure figures[kMax];
    int count = 0;
    void Clear() { count = 0; }
};

// The one set the game fills and the front ends draw (the engine's main thread only).
inline GhostFigures& ShownGhosts() {
    static GhostFigures shown;
    return shown;
}
