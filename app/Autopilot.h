// Autopilot: plays a level through the pointer, as a player's finger would.
// It presses the start button, keeps one drag held for the run and moves the
// finger so that the character steers toward loose boxes and away from walls
// and (with a tall tower) from bars. A tool for tests, soak runs and balancing;
// it reads the scene like a player's eyes do and never touches game state.
#pragma once

#include <functional>
#include <vector>

#include "common/Math.h"

class Engine;
class Collider;
class PlayerController;
class SceneObject;

// The active start button on the menu, or null.
SceneObject* FindStartButton(Engine& e);

class Autopilot {
public:
    struct Tuning {
        float lookAhead = 34.0f;      // world units ahead of the character
        float laneHalfWidth = 4.5f;   // candidate x positions span ±this
        float steerSpeed = 6.0f;      // how fast the aimed x may move, units per second
        int menuFrames = 20;          // frames on the main menu before pressing start
    };

    Autopilot() = default;
    explicit Autopilot(Tuning t) : _tuning(t) {}

    // Call once before every engine frame.
    void BeforeFrame(Engine& e);
    // Replaces the autopilot's own choice of where to steer (scripted drags in tests).
    std::function<float(Engine&)> aim;
    bool Started() const { return _started; }
    float AimX() const { return _aimX; }

private:
    struct Seen {
        Vec3 min, max;
    };
    float ChooseX(Engine& e, const PlayerController& pc, int boxes, float towerTop);
    float PointerXFor(Engine& e, const PlayerController& pc, float worldTargetX);

    Tuning _tuning;
    int _frames = 0;
    bool _pressedStart = false;
    bool _started = false;
    bool _holding = false;
    float _aimX = 0;
    std::vector<Collider*> _hits;
    std::vector<Seen> _boxes, _walls, _bars;
};
