// Autopilot: plays a level through the pointer, as a player's finger would.
// It presses the start button, keeps one drag held for the run and moves the
// finger along a path planned over the track ahead (app/TrackPlanner.h): never
// into a wall, the tower clear of bars, through loose boxes, gently. A tool for
// tests, soak runs and balancing; it sees only what is on the screen (walls,
// bars and boxes in the camera's view, the character and its tower) and never
// touches game state.
#pragma once

#include <functional>
#include <vector>

#include "app/TrackPlanner.h"
#include "common/Math.h"

class Engine;
class Collider;
class PlayerController;
class SceneObject;

// The active start button on the menu, or null.
SceneObject* FindStartButton(Engine& e);

// Where the tower's boxes are taken from when looking at the track: the tower's
// own records (where each box will be once it has landed), or the box objects
// where they are drawn (a picked box where it flies), as a person sees them.
// World-space bounds of a collider (a box, sphere or capsule), good enough to steer by.
void ColliderBounds(const Collider& c, Vec3& mn, Vec3& mx);

enum class TowerSight { Records, AsDrawn };

// What a player sees of the track ahead: walls, bars and loose boxes with a corner
// on the screen within the planner's reach, the character and its tower.
void LookAtTrack(Engine& e, const PlayerController& pc, const TrackPlanner::Tuning& t, TowerSight sight,
                 TrackView& view);

class Autopilot {
public:
    struct Tuning {
        int menuFrames = 20;  // frames on the main menu before pressing start
        TrackPlanner::Tuning plan;
    };

    Autopilot() = default;
    explicit Autopilot(Tuning t) : _tuning(t), _planner(t.plan) {}

    // Call once before every engine frame.
    void BeforeFrame(Engine& e);
    // Replaces the autopilot's own choice of where to steer (scripted drags in tests).
    std::function<float(Engine&)> aim;
    bool Started() const { return _started; }
    float AimX() const { return _aimX; }
    // What the autopilot saw and planned on its last frame of play.
    const TrackView& View() const { return _view; }
    const TrackPlanner& Planner() const { return _planner; }

private:
    float ChooseX(Engine& e, const PlayerController& pc);
    void Look(Engine& e, const PlayerController& pc);
    float PointerXFor(Engine& e, const PlayerController& pc, float worldTargetX);

    Tuning _tuning;
    int _frames = 0;
    bool _pressedStart = false;
    bool _started = false;
    bool _holding = false;
    float _aimX = 0;
    TrackView _view;
    TrackPlanner _planner;
};
