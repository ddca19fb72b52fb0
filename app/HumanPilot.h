// HumanPilot: the track planner behind a person's limits, for balancing the
// game for people rather than for a machine. It plans like the autopilot
// (app/TrackPlanner.h) but
//  - acts on what it saw a reaction time ago: the path it follows now was
//    planned from the picture of `reaction` seconds before;
//  - has a finger that trembles (a smoothed random wobble, in pixels), moves at
//    most `fingerSpeed` pixels a second and takes `liftTime` to lift and put
//    down again when it runs out of screen;
//  - never reads the character controller's state: it learns how far the
//    character moves for a pixel of finger from what it sees move on screen
//    (the character against the finger, a little later), starting from the
//    guess that the character follows the finger one to one on the picture;
//  - sees the tower's boxes where they are drawn, a box in flight where it flies.
// Its draws come from a generator of its own seeded from the run's seed, so the
// game's random stream is untouched and a seed still fixes the whole run.
#pragma once

#include <cstdint>
#include <vector>

#include "app/TrackPlanner.h"
#include "platform/Random.h"

class Engine;
class PlayerController;

class HumanPilot {
public:
    struct Tuning {
        float reaction = 0.2f;        // seconds between seeing and acting
        float wobble = 10.0f;         // the finger's tremor, pixels (standard deviation)
        float wobbleTime = 0.3f;      // how long a tremor lasts, seconds (its smoothing)
        float fingerSpeed = 2000.0f;  // fastest finger, pixels per second
        float handTime = 0.07f;       // how quickly the hand takes up a new aim, seconds
        float liftTime = 0.15f;       // from lifting the finger to its touching down again, seconds
        float aimAhead = 0.08f;       // seconds ahead on the path the finger aims for
        float learnTime = 0.6f;       // memory of the finger-to-character relation, seconds
        float lag = 0.06f;            // the character's visible lag behind the finger, seconds
        float edgeMargin = 24.0f;     // pixels from the screen edge where the finger must lift
        float menuSeconds = 0.7f;     // a look at the menu before pressing start, at least
        TrackPlanner::Tuning plan;
    };
    // The "human" and "human, slower" players of the balance tables.
    static Tuning Human();
    static Tuning HumanSlow();

    HumanPilot(uint64_t seed, Tuning t);

    // Call once before every engine frame.
    void BeforeFrame(Engine& e);

    // What it has learnt: world units the character moves per pixel of finger.
    float Gain() const { return _gain; }
    // When the picture it acts on now was seen (realtime seconds; negative before the run).
    double PlanSeenAt() const { return _planSeenAt; }
    const Tuning& tuning() const { return _t; }

private:
    struct Plan {
        double time = 0;         // when it was seen
        float z0 = 0, step = 0;  // the character's z then, and track per slice
        std::vector<float> path;
    };
    struct FingerSample {
        double time;
        float x;
    };
    void Remember(Engine& e, const PlayerController& pc);
    bool WantedX(float z, float speed, double now, float& x);
    float FingerAt(double time) const;
    void Learn(float characterX, double now, float dt);
    void Anchor(float characterX, float fingerX);
    float Gaussian();

    Tuning _t;
    Random _random;
    TrackPlanner _planner;
    TrackView _view;
    std::vector<Plan> _plans;  // a ring of the plans of the last reaction time
    int _newest = -1, _count = 0;
    std::vector<FingerSample> _finger;  // a ring of where the finger was
    int _fingerNewest = -1, _fingerCount = 0;

    float _gain = 0;    // world units per pixel, as learnt
    float _offset = 0;  // world x the character settles at with the finger at pixel 0
    // Weighted running means of the finger (lagged) and the character, for learning the gain.
    double _w = 0, _mp = 0, _mx = 0, _vpp = 0, _vpx = 0;

    float _wobble = 0;
    float _fingerV = 0;  // pixels per second
    float _fingerX = 0, _fingerY = 0;
    bool _pressedStart = false, _started = false, _holding = false;
    double _downAt = 0;   // when the finger may touch down again
    double _menuUntil = -1;
    double _planSeenAt = -1;
};
